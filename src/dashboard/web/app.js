// The dashboard page: the line's tiles from the server's event stream, the shift panel and a
// unit's history. Every text that comes from the store (names, messages, reasons) is put in
// as text nodes, never parsed as markup.
'use strict';

(function () {
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const HOUR_MS = 3600 * 1000;
  const SHIFT_REFRESH_MS = 5000;

  // Server time minus this browser's time, from the last line the server sent.
  let clockOffset = 0;
  let lastShiftLoad = 0;
  let shiftTimer = null;

  // --- small DOM helpers: attributes and text only ---

  function el(tag, className, ...children) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.appendChild(typeof child === 'string' ? document.createTextNode(child) : child);
    }
    return node;
  }

  function svgEl(tag, attributes) {
    const node = document.createElementNS(SVG_NS, tag);
    for (const [name, value] of Object.entries(attributes || {})) {
      node.setAttribute(name, String(value));
    }
    return node;
  }

  function setText(id, text) {
    document.getElementById(id).textContent = text;
  }

  function showError(id, text) {
    const node = document.getElementById(id);
    node.textContent = text || '';
    node.hidden = !text;
  }

  // Puts `children` in place of what `container` holds. The page redraws often (each change
  // of the line, each refresh of the shift): the element that had the keyboard focus gets it
  // back in its new form, found by its data-focus-key.
  function replaceKeepingFocus(container, children) {
    const active = document.activeElement;
    const key = active && container.contains(active) ? active.dataset.focusKey : undefined;
    container.replaceChildren(...children);
    if (!key) return;
    for (const node of container.querySelectorAll('[data-focus-key]')) {
      if (node.dataset.focusKey === key) {
        node.focus({preventScroll: true});
        return;
      }
    }
  }

  function serverNow() {
    return Date.now() + clockOffset;
  }

  function two(n) {
    return String(n).padStart(2, '0');
  }

  function formatTime(ms) {
    if (ms === null || ms === undefined) return '';
    const d = new Date(ms);
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ` +
        `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
  }

  function formatElapsed(ms) {
    const seconds = Math.max(0, Math.floor(ms / 1000));
    const h = Math.floor(seconds / 3600);
    const m = Math.floor((seconds % 3600) / 60);
    const s = seconds % 60;
    return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
  }

  function formatPercent(fraction) {
    return fraction === null || fraction === undefined ? '–' : `${(fraction * 100).toFixed(1)} %`;
  }

  function formatSeconds(seconds) {
    return seconds === null || seconds === undefined ? '' : `${Number(seconds).toFixed(1)} s`;
  }

  // --- the line: one tile per port, grouped by station ---

  const STATE_LABELS = {
    waiting: 'Waiting for a unit',
    running: 'Running',
    done: 'Done',
    failed: 'Failed',
    gone: 'Unit gone',
  };

  function portTile(station, port, stationGone) {
    const state = stationGone ? 'gone' : port.state;
    const tile = el('article', `tile state-${port.state}`);
    tile.setAttribute('aria-label', `Port ${port.port}`);

    const head = el('div', 'tile-head', el('span', 'port-name', port.port),
        el('span', 'port-state', STATE_LABELS[port.state] || port.state));
    tile.appendChild(head);

    if (port.state === 'running') {
      const stepText = port.step_count
          ? `Step ${port.step_index} of ${port.step_count}: ${port.step_name || ''}`
          : port.step_name || '';
      tile.appendChild(el('div', 'step', stepText));
      const bar = el('progress', 'progress');
      bar.max = 100;
      bar.value = Math.round((port.progress || 0) * 100);
      bar.textContent = `${bar.value} %`;
      bar.setAttribute('aria-label', `Progress of ${port.step_name || 'the step'}`);
      tile.appendChild(bar);
    } else if (port.step_name) {
      tile.appendChild(el('div', 'step', port.step_name));
    }

    const facts = el('dl', 'facts');
    if (port.serial !== null && port.serial !== undefined) {
      facts.appendChild(el('dt', null, 'Serial'));
      const link = unitLink(port.serial);
      link.dataset.focusKey = `port ${station} ${port.port}`;
      facts.appendChild(el('dd', 'serial', link));
    }
    if (port.since && state !== 'gone') {
      facts.appendChild(el('dt', null, port.state === 'running' ? 'Step time' : 'For'));
      const elapsed = el('dd', 'elapsed', formatElapsed(serverNow() - port.since));
      elapsed.dataset.since = String(port.since);
      facts.appendChild(elapsed);
    }
    tile.appendChild(facts);

    if (port.message) {
      tile.appendChild(el('p', port.state === 'failed' ? 'reason' : 'message', port.message));
    }
    return tile;
  }

  function stationBox(station) {
    // A station that stopped, or whose heartbeat is old, is greyed out: its tiles are history.
    const idle = station.gone || station.state === 'stopped';
    const box = el('section', idle ? 'station gone' : 'station');
    box.setAttribute('aria-label', `Station ${station.name}`);
    const title = el('h3', null, station.name);
    const status = station.gone ? 'not responding' : station.state || '';
    const head = el('div', 'station-head', title, el('span', 'station-state', status));
    if (station.host) head.appendChild(el('span', 'station-host', station.host));
    box.appendChild(head);
    if (station.message) box.appendChild(el('p', 'message', station.message));
    const tiles = el('div', 'tiles');
    for (const port of station.ports) tiles.appendChild(portTile(station.name, port, idle));
    if (station.ports.length === 0) tiles.appendChild(el('p', 'empty', 'No ports.'));
    box.appendChild(tiles);
    return box;
  }

  function renderLine(line) {
    clockOffset = line.now - Date.now();
    showError('store-error', line.error ? `The store cannot be read: ${line.error}` : '');
    document.getElementById('line-empty').hidden = !!line.error || line.stations.length > 0;
    replaceKeepingFocus(document.getElementById('stations'), line.stations.map(stationBox));
    scheduleShiftLoad();
  }

  function tickElapsed() {
    for (const node of document.querySelectorAll('.elapsed[data-since]')) {
      node.textContent = formatElapsed(serverNow() - Number(node.dataset.since));
    }
  }

  function connectEvents() {
    const source = new EventSource('/events');
    source.addEventListener('line', (event) => {
      setText('connection', 'Live');
      document.getElementById('connection').className = 'connection live';
      renderLine(JSON.parse(event.data));
    });
    source.addEventListener('error', () => {
      setText('connection', 'Connection lost, reconnecting…');
      document.getElementById('connection').className = 'connection lost';
      // The browser retries by itself after a dropped stream, but not after a refusal (a
      // server with too many live pages): then this page tries again itself.
      if (source.readyState === EventSource.CLOSED) setTimeout(connectEvents, 3000);
    });
  }

  // --- the shift panel ---

  function scheduleShiftLoad() {
    if (shiftTimer !== null) return;
    const wait = Math.max(0, lastShiftLoad + SHIFT_REFRESH_MS - Date.now());
    shiftTimer = setTimeout(() => {
      shiftTimer = null;
      loadShift();
    }, wait);
  }

  async function loadShift() {
    lastShiftLoad = Date.now();
    const hours = Number(document.getElementById('shift-hours').value);
    const to = Math.ceil(serverNow() / 1000) * 1000;
    const from = to - hours * HOUR_MS;
    try {
      const response = await fetch(`/api/shift?from=${from}&to=${to}`);
      const body = await response.json();
      if (!response.ok) throw new Error(body.error || response.statusText);
      renderShift(body);
      showError('shift-error', '');
    } catch (error) {
      showError('shift-error', `The shift cannot be read: ${error.message}`);
    }
  }

  function renderShift(shift) {
    setText('fig-units', String(shift.units));
    setText('fig-rate', shift.units_per_hour.toFixed(1));
    setText('fig-fpy', formatPercent(shift.first_pass.yield));
    setText('fig-failed', String(shift.failed));
    renderHourChart(shift.per_hour);

    const steps = shift.steps.map((step) => el('tr', null, el('td', null, step.name),
        el('td', 'num', String(step.attempts)), el('td', 'num', String(step.passed)),
        el('td', 'num', formatPercent(step.yield))));
    document.querySelector('#step-yield tbody').replaceChildren(...steps);

    const reasons = shift.pareto.map((entry) => {
      const bar = el('span', 'share-bar');
      bar.style.width = `${Math.round(entry.cumulative * 100)}%`;
      return el('tr', null, el('td', null, entry.reason), el('td', 'num', String(entry.count)),
          el('td', 'share', el('span', 'share-track', bar),
              el('span', 'share-text', formatPercent(entry.cumulative))));
    });
    if (reasons.length === 0) {
      const cell = el('td', 'empty', 'No failures in this period.');
      cell.colSpan = 3;
      reasons.push(el('tr', null, cell));
    }
    document.querySelector('#pareto tbody').replaceChildren(...reasons);

    const units = shift.last_units.map((unit) => {
      const link = unit.serial === null ? '–' : unitLink(unit.serial);
      if (unit.serial !== null) link.dataset.focusKey = `unit ${unit.id}`;
      const serial = el('td', 'nowrap', link);
      return el('tr', `verdict-${unit.verdict}`, el('td', 'nowrap', formatTime(unit.ended_at)),
          serial, el('td', 'nowrap', unit.station), el('td', 'nowrap', unit.port),
          el('td', 'verdict', unit.verdict), el('td', null, unit.reason || ''),
          el('td', 'nowrap', unit.fw_after || ''));
    });
    replaceKeepingFocus(document.querySelector('#last-units tbody'), units);
  }

  function unitLink(serial) {
    const link = el('a', null, String(serial));
    link.href = `#unit=${encodeURIComponent(serial)}`;
    return link;
  }

  // Bars of units (and, inside them, failures) for every hour of the period, drawn as SVG.
  function renderHourChart(perHour) {
    const width = 640;
    const height = 200;
    const left = 34;
    const bottom = 22;
    const top = 8;
    const plotHeight = height - bottom - top;
    const chart = svgEl('svg', {
      viewBox: `0 0 ${width} ${height}`, role: 'img', class: 'hour-chart',
      'aria-label': 'Units and failures per hour',
    });
    const most = Math.max(1, ...perHour.map((hour) => hour.units));
    const scale = niceCeiling(most);
    const slot = (width - left - 4) / Math.max(1, perHour.length);

    for (const fraction of [0, 0.5, 1]) {
      const y = top + plotHeight * (1 - fraction);
      chart.appendChild(svgEl('line', {x1: left, x2: width - 4, y1: y, y2: y, class: 'grid'}));
      const label = svgEl('text', {x: left - 4, y: y + 4, class: 'axis', 'text-anchor': 'end'});
      label.textContent = String(Math.round(scale * fraction));
      chart.appendChild(label);
    }

    const labelEvery = Math.max(1, Math.ceil(perHour.length / 12));
    perHour.forEach((hour, index) => {
      const x = left + index * slot;
      const barWidth = Math.max(1, slot * 0.7);
      const unitsHeight = plotHeight * hour.units / scale;
      const failedHeight = plotHeight * hour.failed / scale;
      const group = svgEl('g', {class: 'hour'});
      const tip = svgEl('title');
      const start = new Date(hour.start);
      tip.textContent = `${two(start.getHours())}:00 – ${hour.units} units, ${hour.failed} failed`;
      group.appendChild(tip);
      group.appendChild(svgEl('rect', {x: x + slot * 0.15, y: top + plotHeight - unitsHeight,
        width: barWidth, height: unitsHeight, class: 'bar-units'}));
      group.appendChild(svgEl('rect', {x: x + slot * 0.15, y: top + plotHeight - failedHeight,
        width: barWidth, height: failedHeight, class: 'bar-failed'}));
      if (index % labelEvery === 0) {
        const label = svgEl('text', {x: x + slot / 2, y: height - 6, class: 'axis',
          'text-anchor': 'middle'});
        label.textContent = `${two(start.getHours())}h`;
        group.appendChild(label);
      }
      chart.appendChild(group);
    });

    const legend = el('p', 'legend', el('span', 'key key-units'), 'units ',
        el('span', 'key key-failed'), 'failed');
    document.getElementById('hour-chart').replaceChildren(chart, legend);
  }

  function niceCeiling(value) {
    const power = Math.pow(10, Math.floor(Math.log10(value)));
    for (const step of [1, 2, 5, 10]) {
      if (step * power >= value) return step * power;
    }
    return 10 * power;
  }

  // --- one unit's history ---

  async function findUnit(serial) {
    const result = document.getElementById('unit-result');
    result.replaceChildren(el('p', 'empty', 'Looking up…'));
    try {
      const response = await fetch(`/api/unit/${encodeURIComponent(serial)}`);
      const body = await response.json();
      if (!response.ok) {
        result.replaceChildren(el('p', 'not-found', body.error || response.statusText));
        return;
      }
      result.replaceChildren(unitHistory(body));
    } catch (error) {
      result.replaceChildren(el('p', 'not-found', `The history cannot be read: ${error.message}`));
    }
  }

  function unitHistory(unit) {
    const box = el('div', 'history');
    const stateText = unit.state === null
        ? 'No number record in the store'
        : unit.state === 'void' ? `void: ${unit.void_reason || 'no reason given'}` : unit.state;
    const head = el('div', 'history-head',
        el('h3', null, `Serial ${unit.serial}`),
        el('span', `number-state number-${unit.state || 'none'}`, stateText));
    const csv = el('a', 'button', 'Export CSV');
    csv.href = `/api/unit/${encodeURIComponent(unit.serial)}.csv`;
    csv.setAttribute('download', `unit-${unit.serial}.csv`);
    head.appendChild(csv);
    box.appendChild(head);

    if (unit.attempts.length === 0) {
      box.appendChild(el('p', 'empty', 'No unit attempt carries this number.'));
    }
    unit.attempts.forEach((attempt, index) => {
      const title = `Attempt ${index + 1}${attempt.rework ? ' (rework)' : ''}: ` +
          `${attempt.station} ${attempt.port}, ${formatTime(attempt.started_at)}`;
      const section = el('section', `attempt verdict-${attempt.verdict}`, el('h4', null, title));
      const facts = el('p', 'attempt-facts',
          `Verdict: ${attempt.verdict}${attempt.reason ? ` (${attempt.reason})` : ''}; ` +
          `firmware ${attempt.fw_before || '?'} → ${attempt.fw_after || '?'}`);
      section.appendChild(facts);
      const rows = attempt.steps.map((step) => el('tr', `result-${step.result === 'ok' ? 'ok' : 'bad'}`,
          el('td', null, step.name), el('td', null, step.result),
          el('td', 'num', formatSeconds(step.seconds)), el('td', null, step.message || '')));
      const table = el('table', 'data',
          el('thead', null, el('tr', null, el('th', null, 'Step'), el('th', null, 'Result'),
              el('th', 'num', 'Time'), el('th', null, 'Message'))),
          el('tbody', null, ...rows));
      section.appendChild(table);
      box.appendChild(section);
    });
    return box;
  }

  function unitFromHash() {
    const match = /^#unit=(.+)$/.exec(window.location.hash);
    if (!match) return;
    const serial = decodeURIComponent(match[1]);
    document.getElementById('unit-serial').value = serial;
    findUnit(serial);
    document.getElementById('unit').scrollIntoView();
  }

  document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('unit-form').addEventListener('submit', (event) => {
      event.preventDefault();
      const serial = document.getElementById('unit-serial').value.trim();
      if (serial) findUnit(serial);
    });
    document.getElementById('shift-form').addEventListener('submit', (event) => {
      event.preventDefault();
      loadShift();
    });
    document.getElementById('shift-hours').addEventListener('change', loadShift);
    window.addEventListener('hashchange', unitFromHash);
    connectEvents();
    loadShift();
    unitFromHash();
    setInterval(tickElapsed, 1000);
  });
})();

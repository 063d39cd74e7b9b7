# Prints a deb-src stanza (deb822) for every binary entry of apt's sources that names one of
# the archives given first ("URI SUITE" lines), keeping its components, key and trust.
# Reads one-line .list files and deb822 .sources files; used by tools/enable-deb-src.
# Plain POSIX awk (Debian's default mawk).

function with_slash(uri) { return uri ~ /\/$/ ? uri : uri "/" }

function emit(uri, suite, components, signed_by, trusted,    key) {
  key = with_slash(uri) " " suite
  if (!(key in archive) || (key in emitted)) return
  emitted[key] = 1
  printf "\nTypes: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uri, suite, components
  # An inline key starts on the next line.
  if (signed_by != "") printf "Signed-By:%s%s\n", (signed_by ~ /^\n/ ? "" : " "), signed_by
  if (trusted != "") printf "Trusted: %s\n", trusted
}

# One deb822 stanza, its fields in field[] (lower-case names).
function flush_stanza(    types, uris, suites, t, u, s, n_types, n_uris, n_suites, is_binary) {
  if (("types" in field) && tolower(field["enabled"]) != "no") {
    n_types = split(field["types"], types, /[ \t]+/)
    is_binary = 0
    for (t = 1; t <= n_types; t++) if (types[t] == "deb") is_binary = 1
    if (is_binary) {
      n_uris = split(field["uris"], uris, /[ \t]+/)
      n_suites = split(field["suites"], suites, /[ \t]+/)
      for (u = 1; u <= n_uris; u++)
        for (s = 1; s <= n_suites; s++)
          if (uris[u] != "" && suites[s] != "")
            emit(uris[u], suites[s], field["components"], field["signed-by"], field["trusted"])
    }
  }
  for (name in field) delete field[name]
  last_name = ""
}

# One-line form: deb [options] URI SUITE COMPONENT...
function list_line(    line, options, rest, words, n, i, option, signed_by, trusted, components) {
  line = $0
  sub(/#.*/, "", line)
  if (line !~ /^[ \t]*deb[ \t]/) return
  sub(/^[ \t]*deb[ \t]+/, "", line)
  options = ""
  if (line ~ /^\[/) {
    i = index(line, "]")
    if (i == 0) return
    options = substr(line, 2, i - 2)
    line = substr(line, i + 1)
  }
  n = split(options, words, /[ \t]+/)
  signed_by = trusted = ""
  for (i = 1; i <= n; i++) {
    option = words[i]
    if (option ~ /^signed-by=/) signed_by = substr(option, 11)
    if (option ~ /^trusted=/) trusted = substr(option, 9)
  }
  n = split(line, words, /[ \t]+/)
  rest = 0
  components = ""
  for (i = 1; i <= n; i++) {
    if (words[i] == "") continue
    rest++
    if (rest == 1) uri = words[i]
    else if (rest == 2) suite = words[i]
    else components = components (components == "" ? "" : " ") words[i]
  }
  if (rest >= 3) emit(uri, suite, components, signed_by, trusted)
}

FNR == 1 && NR != FNR && is_sources { flush_stanza() }
FNR == 1 { is_sources = (FILENAME ~ /\.sources$/) }

NR == FNR { archive[with_slash($1) " " $2] = 1; next }

!is_sources { list_line(); next }

/^#/ { next }
/^[ \t]*$/ { flush_stanza(); next }
/^[ \t]/ {
  # A continuation line (an inline key): kept as it stands.
  if (last_name != "") field[last_name] = field[last_name] "\n" $0
  next
}
{
  colon = index($0, ":")
  if (colon == 0) next
  last_name = tolower(substr($0, 1, colon - 1))
  value = substr($0, colon + 1)
  sub(/^[ \t]+/, "", value)
  sub(/[ \t]+$/, "", value)
  field[last_name] = value
}

END { if (is_sources) flush_stanza() }

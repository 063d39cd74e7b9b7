/*
 * Holds the text of kr-sim --help as one raw string literal. Because the literal is raw, escapes
 * it shows, such as \r\n after the banner or \xHH for --gps-chunk, reach the reader as typed
 * characters, not control bytes. The banner and the update-mode answer it quotes are the same text
 * as wire::kBanner and wire::kUpdateModeAnswer.
 */
#include "usage.h"

namespace krsim {

// Returns a pointer to a string literal, which has static storage duration, so the pointer stays
// valid for the whole run and the caller must not free it. Nothing is formatted at run time, so
// the defaults and limits written here do not follow any value held elsewhere.
const char* usageText() {
  // The figures in the text agree with one another. A record is 1+1+1+1+4+32+32 = 72 bytes, hence
  // 144 hex digits. --fw 1.4 stores 1*8+4 = 12, and X up to 31 with Y up to 7 tops out at 31*8+7 =
  // 255, one byte. The serial limit 4294967295 is 2^32-1, four bytes. The default dump is 65536*64
  // = 4194304 bytes. The default flash byte at i = 130 is (130 + 130/64) mod 256 = 132. At 115200
  // baud, 8N1 takes 10 bits per byte, which gives 11520 bytes/s.
  return R"(Usage: kr-sim [options]

Simulated GPS speed-camera detector on a pseudo-terminal. Prints the slave's path as
the first line of stdout, then one human-readable line per event. Runs until SIGTERM
or SIGINT (exit status 0), or until a fault ends it (--hangup-after, --hangup-at).

The device talks only while a program holds the port open. Idle, it sends the banner
"Quellmarsh Tech. Co. HX-RT410\r\n" every 100 ms (one write, no zero byte) and any
--gps-chunk text. The enter token puts it into update mode (answer "QV GPS+BT" and a
zero byte); there it executes command frames until the exit token. When the port is
closed, whatever is pending in either direction is discarded and an unfinished
command is abandoned; update mode itself survives a close, as on the real cable.
Consecutive writes of a reply are 60 ms apart, so each token lands in its own read.

Where things go:
  --link PATH           make PATH a symbolic link to the slave (an existing link is
                        replaced; removed at exit)
  --log FILE            append every byte received, raw, flushed after each read
  --report FILE         append one line per event (format below), flushed at once
  --save-upload FILE    write each uploaded payload to FILE (replaced per upload)

Identity (answer to the read-identity frame 5b b0):
  --country N           country code 0-255 (default 0)
  --fw X.Y              firmware version, X 0-31, Y 0-7 (default 1.4)
  --hw X.Y              hardware version (default 0.1)
  --date N              date code 0-255 (default 20)
  --serial N            serial number 0-4294967295 (default 100)
  --distributor TEXT    distributor name, at most 32 characters
                        (default "Quellmarsh Tech. Co.")
  --model TEXT          model name, at most 32 characters (default "HX-RT400 Ver001")
  --record-hex HEX      the raw 72-byte record as 144 hex digits (spaces allowed);
                        overrides the fields above
  --no-record           answer the read frame with nothing but the completion token,
                        1.2 s late (after the utility's record and DB reads time out)
  --db-version TEXT     DB version text, zero-padded to 16 bytes, cut at 16
                        (default "DB20261101")
  A write-identity frame (5c b1) stores the 72 bytes received; later reads send them.
  An accepted firmware upload puts the image's version byte (offset 0xFF81) into the
  record's FW field, as the device shows its new firmware.
  Record layout: country, FW (major*8+minor), HW, date code, serial (4 bytes, little-
  endian), distributor (32), model (32); a name is its characters, one zero byte when
  shorter than 32, then 0xFF.

Self-test verdicts:
  --buttons LIST        buttons reported by the button test, in order, e.g. 2 or 3,1;
                        empty for none (default 1,2,3)
  --ad ok|error|none    AD test verdict (default ok)
  --vibration ok|error|none
                        vibration test verdict (default ok)
  LED, all-wave and one-wave tests answer the completion token after 100 ms.

Flash dump (frame 5e b3):
  --flash FILE          flash contents; past the file's end the flash reads 0xFF
                        (default: byte i is (i + i/64) mod 256)
  --flash-size BYTES    bytes the dump sends before the completion token (default
                        4194304 = 65536 blocks of 64)
  --dump-pause-after BYTES
                        pause 100 ms after the first BYTES bytes of the dump

Idle output:
  --no-banner           send no banner
  --gps-chunk TEXT      plain GPS text, repeatable; escapes \r \n \t \0 \\ \xHH; each
                        chunk is one write; the chunks are sent in turn while idle
  --gps-interval MS     time between GPS chunks (default 100)

Faults:
  --answer ok|none|wrong|nozero|half
                        answer to the enter token: none = nothing, wrong = "QV Update"
                        and a zero byte, nozero = "QV GPS+BT" and '!', half = its first
                        5 bytes. Update mode is entered whatever the answer.
  --checksum auto|error|error-then-ok
                        upload verdict: auto compares the XOR of the payload (firmware:
                        bytes 0x0000-0xFF7F only) with the frame's trailer; error always
                        sends "Checksum Error"; error-then-ok sends "Checksum Error",
                        then "Checksum    OK"
  --no-completion       never send "QV Update Over"
  --garbage             before every token, a separate write of 7 junk bytes
                        (ee 55 6a 75 6e 6b 7f) and a 60 ms gap
  --junk HEX            between two replies of a command (record, DB version, tokens),
                        a write of these bytes of its own, 60 ms gaps around it
  --stray-banner        between two replies of a command, the banner as a write of
                        its own, 60 ms gaps around it
  --split-tokens        every token in two writes 80 ms apart (first half, rest)
  --split-at N          every token in two writes 80 ms apart: its first N bytes,
                        then the rest (sent whole when N is not shorter than it)
  --hangup-after BYTES  in an upload after BYTES payload bytes received, or in a dump
                        after BYTES bytes sent (and 100 ms for the utility to read
                        them), close the master and exit with status 3
  --hangup-at PHASE     close the master at PHASE and exit with status 3:
                        scan            the port opened while idle, before any banner
                        answer          the enter token, instead of the answer
                        identity-read   the read frame, instead of the record
                        identity-write  the write frame, before the record is stored
                        upload-header   an upload header, before any payload byte
                        upload-chunks   halfway through an upload's payload
                        upload-verdict  the whole payload in, instead of the verdict
                        programming     the exit token after an accepted firmware
                                        upload (the device programs its flash)
                        dump-start      the dump frame, before any flash byte
                        dump-middle     halfway through the flash (100 ms to read)
                        dump-end        the whole flash sent (100 ms to read it),
                                        instead of the completion token
                        self-test       a self-test frame, instead of its replies
                        gps             the first GPS text chunk sent (100 ms to
                                        read it)
                        between-steps   the exit token that ends a completed command
  --baud-pace           take and send bytes at the 115200 8N1 rate, 11520 bytes/s in
                        each direction
  --exit-after-upload   exit with status 0 at the first exit token after an upload

Report lines (--report), one event each:
  start slave=PATH                the pty is ready
  open | close                    the utility opened / closed the port
  enter answer=ok|none|wrong|nozero|half
  exit                            exit token (also when already idle)
  frame B0 B1 B2 B3 B4 B5 B6      a command frame, 7 bytes in hex
  send NAME                       a token sent: answer over checksum-ok checksum-error
                                  button1 button2 button3 ad-ok ad-error vibration-ok
                                  vibration-error
  send over suppressed            the completion token withheld (--no-completion)
  upload kind=K size=N xor=XX trailer=XX verdict=ok|error|error-then-ok crc32=XXXXXXXX
                                  K: 1 voice, 2 GPS, 3 firmware; xor as the device
                                  computed it; crc32 of the whole payload
  firmware version=XX             an accepted firmware upload: the record's FW byte
                                  is now the image's version byte XX
  upload-abort kind=K size=N received=N
  identity-read HEX144 db=HEX32 | identity-read none
  identity-write HEX144           the record received and stored
  dump blocks=B bytes=N           the flash data has been sent
  test led | test all-wave | test one-wave
  test button sent=LIST|none
  test ad sent=ok|error|none      test vibration sent=ok|error|none
  unknown n=N HEX...              bytes skipped while looking for a token or frame
  abort NAME                      a command abandoned because the port was closed
  hangup upload kind=K received=N | hangup dump sent=N
  hangup at=PHASE [received=N | sent=N]
                                  the line dropped (--hangup-at; N for upload-chunks
                                  and dump-middle)
  stop reason=exit-after-upload
  stop status=N                   the simulator is exiting

Exit status: 0 after SIGTERM/SIGINT or --exit-after-upload, 1 when the pty or link
cannot be made, 2 for a bad command line or unreadable file, 3 after a hang-up.
)";
}

}  // namespace krsim

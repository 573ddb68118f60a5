#!/usr/bin/env bash
# Makes the client's tone files from formulas with ffmpeg (lavfi aevalsrc, libmp3lame encoder).
# Run from this folder; the output is committed, nothing runs this at build time.
set -euo pipefail
cd "$(dirname "$0")"
make() { # name seconds expression
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=exprs='$3':s=22050:d=$2" \
    -ac 1 -c:a libmp3lame -b:a 64k -map_metadata -1 -write_xing 0 -id3v2_version 0 "$1"
}
# Incoming call: two 0.6 s bursts of 1000 Hz, 0.2 s apart, then 1 s of quiet (a 2.4 s cycle).
alert='0.5*sin(2*PI*1000*t)*(lt(mod(t,2.4),0.6)+between(mod(t,2.4),0.8,1.4))'
make callAlert.mp3 2.4 "$alert"
make callAlert_loop.mp3 2.4 "$alert"
make callAlert_double.mp3 4.8 "$alert"
# Call waiting: two short 700 Hz beeps, then quiet to 3 s.
make callWaiting.mp3 3 '0.4*sin(2*PI*700*t)*(lt(t,0.2)+between(t,0.35,0.55))'
# UK ring-back: 400 Hz + 450 Hz, 0.4 s on, 0.2 s off, 0.4 s on, 2 s off.
make ringback-UK.mp3 3 '0.25*(sin(2*PI*400*t)+sin(2*PI*450*t))*(lt(t,0.4)+between(t,0.6,1.0))'
# US ring-back: 440 Hz + 480 Hz, 2 s on, 4 s off.
make ringback-US.mp3 6 '0.25*(sin(2*PI*440*t)+sin(2*PI*480*t))*lt(t,2)'
# The silent notification channel's sound.
make silence.mp3 1 '0'

#!/usr/bin/python3
"""Recognises spoken cues with PocketSphinx and its US English model.

Usage: recognise_cues.py GRAMMAR.jsgf LIST.txt HYPOTHESES.txt
LIST holds one raw file a line (16 kHz, mono, 16-bit little-endian); HYPOTHESES gets one line for each,
"> " and the words heard (none where nothing was recognised).

One decoder hears the cues one after another, as a listener hears the track: its cepstral mean follows
the voice from cue to cue. PocketSphinx's batch program instead normalises every short cue by its own
mean, which misreads isolated words.
"""
import sys

from pocketsphinx import Decoder

MODEL = "/usr/share/pocketsphinx/model/en-us"


def main(grammar, listing, output):
    config = Decoder.default_config()
    config.set_string("-hmm", MODEL + "/en-us")
    config.set_string("-dict", MODEL + "/cmudict-en-us.dict")
    config.set_string("-jsgf", grammar)
    config.set_string("-logfn", "/dev/null")
    decoder = Decoder(config)
    with open(listing) as names, open(output, "w") as out:
        for name in names.read().splitlines():
            with open(name, "rb") as raw:
                audio = raw.read()
            decoder.start_utt()
            decoder.process_raw(audio, False, False)
            decoder.end_utt()
            hypothesis = decoder.hyp()
            out.write("> " + (hypothesis.hypstr if hypothesis is not None else "") + "\n")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))

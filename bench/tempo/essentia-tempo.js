// SPDX-License-Identifier: GPL-3.0-or-later
// Prints essentia.js's default tempo estimate (RhythmExtractor2013, multifeature) for each file named on the
// command line, one JSON object a line: {"file", "bpm", "confidence"} or {"file", "error"}.
// The audio is decoded by sox (opusdec for Opus) to mono 32-bit float at 44.1 kHz, the rate the
// extractor assumes; the decoders run as this process's children, so their CPU time counts as its own.
"use strict";

const { spawnSync } = require("child_process");
const path = require("path");
const { Essentia, EssentiaWASM } = require("essentia.js");

const decode = [
    "set -o pipefail",
    // opusdec writes bare PCM to a pipe unless told to give it a header
    'if [ "${1##*.}" = opus ]; then',
    '    opusdec --quiet --force-wav --rate 44100 "$1" - 2>/dev/null | sox -t wav - -t f32 -c 1 -',
    'else sox "$1" -t f32 -r 44100 -c 1 -; fi',
].join("\n");

function decodeFile(file) {
    const run = spawnSync("bash", ["-c", decode, "decode", file], { maxBuffer: 1 << 30 });
    if (run.status !== 0) {
        throw new Error(`decoding failed: ${run.stderr.toString().trim().split("\n").pop()}`);
    }
    // copied, since the child's output may sit at an offset a Float32Array cannot start from
    const whole = run.stdout.length - (run.stdout.length % 4);
    const bytes = new Uint8Array(whole);
    bytes.set(run.stdout.subarray(0, whole));
    return new Float32Array(bytes.buffer);
}

const essentia = new Essentia(EssentiaWASM);
for (const file of process.argv.slice(2)) {
    let line;
    try {
        const samples = decodeFile(file);
        const signal = essentia.arrayToVector(samples);
        const rhythm = essentia.RhythmExtractor2013(signal);
        line = { file: path.resolve(file), bpm: rhythm.bpm, confidence: rhythm.confidence };
        signal.delete();
        for (const key of ["ticks", "estimates", "bpmIntervals"]) {
            if (rhythm[key] && rhythm[key].delete) rhythm[key].delete();
        }
    } catch (err) {
        line = { file: path.resolve(file), error: String(err.message || err) };
    }
    process.stdout.write(JSON.stringify(line) + "\n");
}

// The text of fenmoor-render --help.
#include <string>

#include "options.h"
#include "output_file.h"

namespace fenmoor::render {

// The text is put together on the first call and kept for the rest of the run, so later calls
// return the same pointer; the caller must not free it. Apart from the upper bound of --jobs it is
// plain wording, so an option that is added, renamed or given another default has to be edited
// here by hand.
const char* usageText()
{
    // Neighbouring literals join into two long pieces with maxOpenOutputs between them, so the
    // --jobs range follows that constant. Descriptions start after 23 characters: the first piece
    // ends with 16 on its last line, a two-digit bound adds 2 and the second piece opens with 5
    // spaces. A bound of one or three digits would shift that line by one column. The tail figures
    // are typed out: -100 dBFS, 100 ms and 30 s repeat quietLevel, quietSeconds and
    // longestAutoTailSeconds of tail.h, and -120 dBFS repeats impulseFloor, so a change there
    // needs one here.
    static const std::string text =
        std::string(
            "Usage: fenmoor-render [options] INPUT OUTPUT\n"
            "  or:  fenmoor-render [options] INPUT... -o FOLDER\n"
            "  or:  fenmoor-render [options] --impulse OUTPUT\n"
            "  or:  fenmoor-render [options] --report [--json] [--plot PREFIX]\n"
            "Renders audio files through the Fenmoor reverb, bit-identical to the plug-ins.\n"
            "The output format follows OUTPUT's extension (wav, aiff, flac, ogg, caf, au, w64,\n"
            "rf64, ...); the sample rate is INPUT's. The reverb's tail is appended.\n"
            "\n"
            "  --as vst|au          plug-in form to reproduce (default vst: stereo engine, a\n"
            "                       mono file in and out as mono; au: one kernel per channel)\n"
            "  --damping 0..9       decay step            (defaults: vst 6, au 6)\n"
            "  --unsolid 0..4       UnSolid step          (vst 3, au 3)\n"
            "  --unreflc 0..4       UnReflc step          (vst 3, au 3)\n"
            "  --predelay 0..998    predelay prime index  (vst 538, au 3)\n"
            "  --mix 0..1           wet fraction          (0.5)\n"
            "  --distance 0..1      distance              (0)\n"
            "  --wet-only           Dry/Wet forced to 1, for sends and stems\n"
            "  --preset NAME|FILE   a factory preset (--list-presets) or a JSON preset file\n"
            "                       ({\"damping\": 4, \"mix\": 0.3, ...}); later options\n"
            "                       override it\n"
            "  --list-presets       the factory presets and their controls\n"
            "  --vst-values v0,..,v5  the six normalised values a VST host stores (32-bit\n"
            "                       floats, decimal or hex), instead of the options above\n"
            "  --au-values v0,..,v5   the six Audio Unit values in their own units\n"
            "  --plugin PATH        render through a plug-in binary instead of the linked\n"
            "                       engine (its form is found from its entry point)\n"
            "  --tail SECONDS|auto  silence appended for the tail (default auto: until the\n"
            "                       output stays below -100 dBFS for 100 ms, at most 30 s)\n"
            "  --block N            processing block in frames, 1..65536 (default 512)\n"
            "  --format F           sample format: pcm8, pcm16, pcm24, pcm32, float, double,\n"
            "                       ulaw, alaw (default float; flac pcm24; ogg vorbis)\n"
            "  --lufs TARGET        scale the output to this integrated loudness (-70..0),\n"
            "                       a final gain on the rendered samples\n"
            "  -o, --output-folder FOLDER  render every INPUT into FOLDER under its own name\n"
            "  -j, --jobs 1..") +
        std::to_string(maxOpenOutputs) +
        std::string(
            "     files rendered at once (default: one per core)\n"
            "  --impulse            write the impulse response (a unit impulse through the\n"
            "                       effect, tail until below -120 dBFS) to OUTPUT\n"
            "  --report             measure the impulse response: onset, EDT and T30 per\n"
            "                       octave band, wet-to-dry ratio, peak, DC, tail lengths\n"
            "  --rate HZ            sample rate of --impulse and --report (default 48000)\n"
            "  --json               the report as JSON\n"
            "  --plot PREFIX        also draw PREFIX-decay and PREFIX-spectrogram (.png, .svg)\n"
            "  -f, --force          replace an existing output file\n"
            "  -q, --quiet          print nothing but errors\n"
            "  -h, --help           this text\n"
            "      --version        the version\n"
            "\n"
            "Exit status: 0 success, 1 usage error, 2 file or processing error (with -o: any\n"
            "file failed; the others are still rendered).\n");
    // The pointer outlives the call because the string is static and, being const, never
    // reallocates; with an automatic string it would dangle.
    return text.c_str();
}

}  // namespace fenmoor::render

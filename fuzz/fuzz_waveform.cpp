// WAVEnn values of the INI file: one entry as text, and a whole [WAVEFORM] section of such lines.
#include "base/text_utils.h"
#include "config/config_state.h"
#include "config/waveform_presets.h"
#include "target_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    const QString text = FuzzLatin1(data, size);
    WAVEFORM_TABLE entry;
    try {
        ParseWaveformEntry(entry, text);
    } catch (const ConversionError&) {
    }
    QStringList lines{"[WAVEFORM]"};
    const QStringList values = text.split('\n');
    for (qsizetype n = 0; n < values.size() && n < 100; ++n)
        lines << QString::asprintf("WAVE%02d=", int(n)) + values[n];
    try {
        WaveformPresetTable table{};
        LoadWaveformTable(lines, table);
    } catch (const ConversionError&) {
    }
    return 0;
}

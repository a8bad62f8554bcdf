/*
 * Turns the numbered WAVEFORM values of the INI text into table entries and picks those of one
 * mode as menu items. A value is parsed completely before it is stored, and an item carries its
 * table index, so a choice leads back to its preset.
 */
#include "config/waveform_presets.h"

#include "base/delimited_split.h"
#include "base/message_pump.h"
#include "base/text_utils.h"
#include "config/ini_store.h"

WAVEFORM_TABLE& ParseWaveformEntry(WAVEFORM_TABLE& entry, const QString& text) {
    const QStringList items = SplitDelimited(text, ',');
    WAVEFORM_TABLE fresh;
    fresh.type = items.value(0);
    fresh.method = items.value(1);
    fresh.alias = items.value(2);
    for (int i = 0; i < 16; ++i) {
        const int index = i + 3;
        if (index >= items.size())
            throw ConversionError(QString());
        // The cast keeps the low 8 bits, so 300 is stored as 44.
        fresh.points[static_cast<size_t>(i)] = static_cast<uint8_t>(StrToInt(items[index]));
    }
    entry = fresh;
    return entry;
}

void LoadWaveformTable(QStringList& iniText, WaveformPresetTable& table) {
    for (int n = 0; n < 100; ++n) {
        const QString value = IniLookup(iniText, 0, "WAVEFORM", QString::asprintf("WAVE%02d", n), QString());
        if (value.isEmpty() || TrimControls(value) == "0")
            break;
        WAVEFORM_TABLE working;
        ParseWaveformEntry(working, value);
        table[static_cast<size_t>(n)] = working;
        PumpMessages();
    }
}

std::vector<WaveformMenuItem> WaveformMenuItems(const WaveformPresetTable& table, int mode) {
    std::vector<WaveformMenuItem> items;
    // The alias test comes before the method is converted, so the unused entry that ends the list
    // cannot throw.
    for (size_t n = 0; n < table.size() && table[n].alias.size() >= 2; ++n) {
        if (StrToInt(table[n].method) != mode)
            continue;
        items.push_back({table[n].alias, static_cast<int>(n)});
    }
    return items;
}

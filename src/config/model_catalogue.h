#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// One [MODEL] slot of the INI file.
struct ModelSlot {
    QString defFile;
    QString defChecksum;
    QString regFile;
    QString regChecksum;
    QString partNumber;
    QString chipVersion;
    QString icCode;
    QString alias;

    bool Configured() const { return !partNumber.isEmpty() && !chipVersion.isEmpty() && !icCode.isEmpty(); }
    // "%s,%s,%s,%s,%s,%s" of alias, part number, chip version, IC code, REG and DEF file names.
    QString Signature() const;
};

constexpr int kModelSlots = 20;

// The identification results 0..12 and their texts (language file first, then the built-in English).
QString ModelCheckText(uint8_t state);
QString ModelCheckKey(uint8_t state);

// Reads slot nn from the INI text; the alias falls back to the part number when it is blank.
ModelSlot ReadModelSlot(QStringList& iniText, int slot);

// The chip version check: a one-character text must equal the version; a longer text is a list of up
// to five accepted versions. Fills the five places of ModelChipVersions either way.
bool ChipVersionAccepted(const QString& slotText, uint8_t version, std::array<QString, 5>& places);

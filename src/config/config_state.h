#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

// One waveform preset of the INI [WAVEFORM] section.
struct WAVEFORM_TABLE {
    QString type;   // "Sin..." selects item 1 of the waveform pool's first combo box, anything else item 0
    QString method; // the waveform mode the preset belongs to, as a whole number
    QString alias;  // the menu caption
    std::array<uint8_t, 16> points{};
};

// A caption, hint or window caption that the language file gave, kept so that it can be applied again
// to controls that are built after the file was read.
struct LanguageCaptionText {
    int kind; // LanguageTargetKind
    QString form;
    QString name;
    QString text;
};

// Program-wide state of the configuration: INI location, option flags, language texts, presets.
struct ConfigState {
    QString IniFilePath;

    // Option flags, read once at start-up from [SHEET], [PRODUCTION] and [MISC]; all 0 before.
    uint8_t ProductionMode = 0;
    uint8_t CloseReadProtect = 0;
    uint8_t EnableI2cAfterBurn = 0;
    uint8_t DirectWrBuffer = 0;
    uint8_t ApBufferCheck = 0; // also switched by the options editor
    uint8_t BypassDisableWriteOnly = 0;
    uint8_t LcmDisplay = 0;
    uint8_t PwmSupport = 0;
    uint8_t EqcMode = 0;
    uint8_t BuzzerRelay = 0;
    uint16_t Freq12V = 0; // the INI key "12V_FREQ": the tester board's power control pulse
    // Initial SW Setting, Flash Tool, Register Access, Self Test.
    std::array<uint8_t, 4> TabEnables{};
    QString StartPageName;
    QString StartPageChecksum;

    QString ModelSignature;
    uint8_t IcChanged = 1;

    std::array<WAVEFORM_TABLE, 100> WaveformTable{};
    QList<LanguageCaptionText> LanguageCaptions;
    bool BuiltInLanguageSet = false; // MakeUIDefaultLanguage has run: windows built later get its texts
};

ConfigState& Config();
void ResetConfigState();

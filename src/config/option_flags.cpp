/*
 * Copies the option keys of the INI lines into the settings and passes the ones that show on
 * screen to the controls interface. The reading runs from top to bottom and catches nothing
 * itself, so a conversion error leaves at once and the keys after it are not touched. The separate
 * writer loads the file afresh, changes one key and saves, and turns a file error into a message
 * and a false result.
 */
#include "config/option_flags.h"

#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "config/ini_store.h"

namespace {
int32_t IniInteger(const QString& text) {
    return StrToInt(TrimControls(text));
}

// Each number other than 0 counts as set, so a value of 2 is stored as 1.
uint8_t IniFlag(QStringList& ini, const char* section, const char* key, const char* fallback) {
    return IniInteger(IniLookup(ini, 0, section, key, fallback)) != 0 ? 1 : 0;
}
} // namespace

void ReadIniSettingsFrom(QStringList& ini, OptionFlagControls& controls, const OptionReadSources& sources,
                         const OptionReadTargets& targets) {
    ConfigState& cfg = targets.options;
    cfg.TabEnables[0] = IniFlag(ini, "SHEET", "TAB_INITIAL_PARAMETER_SETTING_ENABLE", "0");
    cfg.TabEnables[1] = IniFlag(ini, "SHEET", "TAB_FLASH_BIN_ENABLE", "0");
    cfg.TabEnables[2] = IniFlag(ini, "SHEET", "TAB_REGISTER_ACCESS_ENABLE", "0");
    // The self-test pages need the Lite Quadrel that was plugged in at start-up.
    const QString selfTest = IniLookup(ini, 0, "SHEET", "TAB_SELFTEST_ENABLE", "0");
    // The conversion runs only for adapter kind 1; with another kind a value that is no number
    // does not stop the reading here.
    cfg.TabEnables[3] = sources.adapterKind == 1 ? (IniInteger(selfTest) != 0 ? 1 : 0) : 0;

    cfg.ProductionMode = IniFlag(ini, "PRODUCTION", "PRODUCTION_MODE", "0");
    cfg.CloseReadProtect = IniFlag(ini, "PRODUCTION", "CLOSE_READ_PROTECT", "1");
    cfg.EnableI2cAfterBurn = IniFlag(ini, "PRODUCTION", "ENABLE_I2C_AFTER_BURN", "0");
    // Kept as a number instead of a flag; the cast keeps the low eight bits, so 256 would become
    // 0.
    cfg.EqcMode = static_cast<uint8_t>(IniInteger(IniLookup(ini, 0, "PRODUCTION", "EQC_MODE", "0")));
    cfg.LcmDisplay = IniFlag(ini, "PRODUCTION", "LCM_DISPYLAY", "0");
    controls.ApplyLcmDisplay(cfg.LcmDisplay);

    cfg.DirectWrBuffer = IniFlag(ini, "MISC", "DIRECT_WR_BUFFER", "0");
    cfg.ApBufferCheck = IniFlag(ini, "MISC", "AP_BUFFER_CHECK", "0");
    if (cfg.ApBufferCheck == 0)
        controls.RemoveApBufferCheckEntry();
    cfg.BypassDisableWriteOnly = IniFlag(ini, "MISC", "BYPASS_DISABLE_WRITE_ONLY", "0");
    cfg.Freq12V = static_cast<uint16_t>(IniInteger(IniLookup(ini, 0, "MISC", "12V_FREQ", "0")));
    const QString debugLog = IniLookup(ini, 0, "MISC", "DEBUG_LOG", "0");
    if (!debugLog.isEmpty())
        IniInteger(debugLog);
    cfg.PwmSupport = IniFlag(ini, "MISC", "PWM_SUPPORT", "0");
    cfg.BuzzerRelay = static_cast<uint8_t>(IniInteger(IniLookup(ini, 0, "MISC", "BUZZER_RELAY", "0")));
    IniInteger(IniLookup(ini, 0, "MISC", "DEBUG_LOG", "0"));
    targets.debugLogEnabled = 0;

    QString tester = IniLookup(ini, 0, "MISC", "TESTER", "0");
    // An empty text is no number, so it is replaced by 0 before the conversion and the reading
    // goes on.
    if (tester.isEmpty())
        tester = "0";
    controls.SetTesterTargetVisible(IniInteger(tester) != 0);

    const QString logName = DebugLogName("DebugLog", sources.exeFolder);
    targets.debugLogFileName = logName.isEmpty() ? QString() : sources.exeFolder + logName;

    QString useLastFolder = IniLookup(ini, 0, "MISC", "USE_LAST_FOLDER", "0");
    if (useLastFolder.isEmpty())
        useLastFolder = "0";
    // Compared as text: "00" checks the box although it is zero as a number, and no conversion can
    // throw here.
    controls.SetUseLastFolderChecked(useLastFolder != "0");

    cfg.StartPageName = IniLookup(ini, 0, "MISC", "START_PAGE", "0");
    cfg.StartPageChecksum = IniLookup(ini, 0, "MISC", "START_PAGE_CS", "0");
}

bool UpdateUseLastFolder(const QString& iniPath, uint8_t value) {
    try {
        QStringList ini = LoadIniText(iniPath);
        IniLookup(ini, 1, "MISC", "USE_LAST_FOLDER", QString::number(value));
        SaveIniText(iniPath, ini);
        return true;
    } catch (const IniFileError& e) {
        LogLine(e.text);
        ShowError(MessageTexts().error, e.text);
        return false;
    }
}

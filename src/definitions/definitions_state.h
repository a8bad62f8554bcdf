#pragma once

#include "definitions/control_pools.h"
#include "definitions/def_field_names.h"
#include "definitions/element_record.h"
#include "definitions/value_list.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// Texts of the current model.
struct ModelInfoTexts {
    QString PartNumber = "0";
    QString ChipVersion = "0";
    QString IcCode = "0";
    QString Alias = "0";
    QString DefReleaseDate = "0";
};

// Program-wide state of the chip definitions and parameter pages.
struct DefinitionsState {
    int ArrangedWidth = 0;
    int ArrangedHeight = 0;
    uint32_t GroupRefreshMask = 0;
    // Set while the pages are reloaded for a speed-feedback mode change: the loaders keep the choices
    // the user made instead of the DEF defaults.
    uint8_t FeedbackModeReload = 0;
    // Set while Read IC Info runs: the Speed Curve page's mode combo box may be enabled.
    uint8_t EnableSpeedCurveModeCombo = 0;

    std::array<ElementRecord, kDefElementCount> DefElements{};
    std::array<uint8_t, kDefSliceCount> DefElementCounts{};
    std::array<uint8_t, 50> MotionComboPrevIndex{};

    std::array<ControlPool, kPoolGroupCount> Pools = MakePools();
    ControlPool SpaceTestRegisterPool = MakeSpacePool();
    std::array<ControlState, kWaveformPointEdits> PointEdits{};
    QHash<QString, ControlState> FixedControls;
    ControlObserver* Observer = nullptr; // the main window's pool view, while one exists

    ValueList VLE;           // register-map value texts by value-text key
    ValueList vle_cond_pool; // DEF condition values by case tag
    // The OTP page's burn table: the register spec text of each image row, in order. The DEF loader
    // fills it, InitializeElements empties it; every change goes through BurnTableChanged.
    QStringList BurnTable;
    // The DEF's burn-table group was read since the last empty: even with no rows it sizes the grid.
    bool BurnTableRead = false;
    // Told of every change of the burn table, so the grid that shows it follows whichever layer loads
    // or empties it; a reset keeps it, as it keeps the pool view.
    void (*BurnTableFollower)() = nullptr;

    ModelInfoTexts ModelInfo;
    QString RegXmlReleaseDate;
    QString RegCoreMnemonic;
    // Running values of the REG loader; a file that leaves one out uses the previous file's value.
    int32_t RegBaseAddress = 0;
    int32_t RegAddressOffset = 0;
    int32_t RegBitOffset = 0;
    int32_t RegBitWidth = 0;
    uint8_t TerminateRequested = 0; // a REG file that is no register map asked the program to end

    // Start values again; the pool view of a window that outlives the reset stays attached.
    void Reset();

private:
    static std::array<ControlPool, kPoolGroupCount> MakePools() {
        std::array<ControlPool, kPoolGroupCount> pools;
        for (int g = 0; g < kPoolGroupCount; ++g)
            pools[static_cast<size_t>(g)] = MakeControlPool(g);
        return pools;
    }
    static ControlPool MakeSpacePool() {
        ControlPool pool;
        pool.Attrs.resize(kSpaceTestRegisterEntries);
        return pool;
    }
};

DefinitionsState& Definitions();
void ResetDefinitionsState();

// Tells the burn table's follower, if there is one, that the table changed.
void BurnTableChanged();
// Empties the burn table and tells its follower.
void ClearBurnTable();

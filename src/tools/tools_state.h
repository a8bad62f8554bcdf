#pragma once

#include "tools/self_test_xml.h"

#include "definitions/string_grid_model.h"
#include "tools/register_map_tree.h"

#include <QMap>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>

// Program-wide state of the engineering tools.
struct ToolsState {
    std::array<int, 5> RegisterColumnWidths{};
    // The loaded self-test definition: info texts and item records.
    SelfTestDefinition SelfTest;
    // The image file whose items the Flash Tool page shows and whose checks enabled Update.
    QString FirmwareImagePath;
    QByteArray FirmwareImage; // its bytes as read once and shown: Update sends exactly these

    // Register pages: the grid every toolbar and popup command works on, the cell last clicked.
    int RegisterPageCounter = 0;
    QPointer<StringGridModel> CurrentRegisterGrid;
    int RegisterCurrentRow = -1;
    int RegisterCurrentColumn = -1;
    // Rows remembered by Copy Row and Cut Row, with the grid they were taken from.
    int RegisterCopyRow = -1;
    QPointer<StringGridModel> RegisterCopyGrid;
    int RegisterCutRow = -1;
    QPointer<StringGridModel> RegisterCutGrid;
    int RegisterLastClickedTab = -1;
    QString AddressDialogSpec;
    uint8_t PageDialogMode = 0;   // 1 save, 2 open
    uint8_t PageDialogResult = 0; // 1 current page, 2 all pages, 3 keep current pages, 4 close all pages

    // The register-map tree and the enumeration choices of clicked row fields (VLE_Items).
    RegisterMapTree RegisterMap;
    uint32_t RegisterMapBaseAddress = 0;
    uint8_t RegisterTreeLoading = 0;
    QMap<QString, QString> RegisterChoiceCache;
};

ToolsState& Tools();
void ResetToolsState();

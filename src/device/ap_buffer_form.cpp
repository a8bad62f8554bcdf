/*
 * Shows the AP buffer window in one of two layouts, chosen by ApBufferModelIndex in the device
 * state. At -1 the user picks a model alias read from the INI file; at other values the buffer
 * grid is shown. FormShow rebuilds the layout at each show event, so a choice made in the list
 * takes effect the next time the window is shown. Both layouts refill the shared grid model from
 * the burn table before the window is fitted to the screen and centred.
 */
#include "device/ap_buffer_form.h"

#include "base/main_frame_ui.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "config/config_state.h"
#include "config/ini_store.h"
#include "definitions/definitions_state.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace {
// FormShow needs this size again, because a showing on a low screen may have shortened the grid.
constexpr QSize kGridSize(320, 553);
// The caption row and a few value rows.
constexpr int kMinimumGridHeight = 120;
} // namespace

TiAPBuffer::TiAPBuffer(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("iAPBuffer");
    setWindowTitle("iBuffer");
    resize(870, 640);
    QFont font("Cambria");
    font.setPixelSize(13);
    setFont(font);

    grid_ap_buffer = new QTableView(this);
    grid_ap_buffer->setObjectName("grid_ap_buffer");
    grid_ap_buffer->setGeometry(QRect(QPoint(24, 32), kGridSize));
    grid_ap_buffer->verticalHeader()->hide();
    grid_ap_buffer->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_ap_buffer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_ap_buffer->setEditTriggers(QAbstractItemView::NoEditTriggers);

    lbl_model = new QLabel("Please Select Model For Buffer Mode", this);
    lbl_model->setObjectName("lbl_model");
    lbl_model->resize(200, 15);
    list_model = new QListWidget(this);
    list_model->setObjectName("list_model");
    list_model->resize(145, 350);
    list_model->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont listFont("Cambria");
    listFont.setPixelSize(16);
    list_model->setFont(listFont);
    btn_model_select = new QPushButton("Select", this);
    btn_model_select->setObjectName("btn_model_select");
    btn_model_select->resize(75, 25);
    btn_model_quit = new QPushButton("Quit", this);
    btn_model_quit->setObjectName("btn_model_quit");
    btn_model_quit->resize(75, 25);
    // The picker starts hidden; FormShow brings it up when no model has been chosen.
    for (QWidget* control :
         std::initializer_list<QWidget*>{lbl_model, list_model, btn_model_select, btn_model_quit})
        control->hide();

    connect(list_model, &QListWidget::itemClicked, this, &TiAPBuffer::list_modelClick);
    connect(btn_model_select, &QPushButton::clicked, this, &TiAPBuffer::btn_model_selectClick);
    connect(btn_model_quit, &QPushButton::clicked, this, &TiAPBuffer::btn_model_quitClick);
}

void TiAPBuffer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs after the base class has handled the event. The layout depends on state that can change
    // between showings, so it is worked out here and not in the constructor.
    FormShow();
}

void TiAPBuffer::FormShow() {
    grid_ap_buffer->setModel(&ApGrid());
    int width = 0;
    int height = 0;
    if (Device().ApBufferModelIndex == -1) {
        grid_ap_buffer->hide();
        for (QWidget* control :
             std::initializer_list<QWidget*>{list_model, lbl_model, btn_model_select, btn_model_quit})
            control->show();
        // FillModelAliasList appends, so without this the aliases would be listed again at each
        // showing.
        list_model->clear();
        list_model->move(24, 32);
        lbl_model->move(list_model->x(), list_model->y() - lbl_model->height() - 2);
        // The list takes the caption's width of 200 instead of its initial 145, and the buttons
        // are placed from that: Select at x = 24 + 200 + 30 = 254, Quit at y = 32 + 25 + 5 = 62.
        list_model->resize(lbl_model->width(), list_model->height());
        btn_model_select->move(list_model->x() + list_model->width() + 30, list_model->y());
        btn_model_quit->move(btn_model_select->x(), btn_model_select->y() + btn_model_select->height() + 5);
        FillModelAliasList();
        // Gives 2 * 24 + 2 * 200 = 448 by 2 * 32 + 350 + 30 = 444. It must follow the moves above,
        // since it reads the new positions.
        width = 2 * lbl_model->x() + 2 * lbl_model->width();
        height = 2 * list_model->y() + list_model->height() + 30;
    } else {
        // Back to full size first; otherwise the shortening below would add up from one showing to
        // the next.
        grid_ap_buffer->resize(kGridSize);
        grid_ap_buffer->show();
        for (QWidget* control :
             std::initializer_list<QWidget*>{list_model, lbl_model, btn_model_select, btn_model_quit})
            control->hide();
        // Gives 48 + 352 = 400 by 32 + 553 + 50 = 635.
        width = static_cast<int>(2 * grid_ap_buffer->x() + 1.1 * grid_ap_buffer->width());
        height = grid_ap_buffer->y() + grid_ap_buffer->height() + 50;
    }
    FillApBufferGrid(this);
    // On a screen lower than the form (a large display scale) the grid gets shorter and its rows scroll
    // in it, so that the window with its title bar fits the screen.
    const QSize fitted = FitToScreen(this, QSize(width, height));
    // The grid gives up just the height the window lost: if 635 is cut to 535, the grid goes from
    // 553 to 453, but not below 120. The picker layout is left as it is, its grid being hidden.
    if (!grid_ap_buffer->isHidden() && fitted.height() < height)
        grid_ap_buffer->resize(
            grid_ap_buffer->width(),
            std::max(kMinimumGridHeight, grid_ap_buffer->height() - (height - fitted.height())));
    resize(fitted);
    CentreOnScreen(this);
}

void TiAPBuffer::FillModelAliasList() {
    QStringList ini;
    try {
        ini = LoadIniText(Config().IniFilePath);
    } catch (const IniFileError&) {
        // An INI file that cannot be read lists no model.
    }
    LogLine(QString("Count=%1").arg(ini.size()));
    // Reading stops at the first empty slot, so there are no gaps and a list row equals its slot
    // number: row 3 is ALIAS03. ApBufferModelIndex depends on that, as it stores the row. At most
    // 100 aliases are taken.
    for (int slot = 0; slot < 100; ++slot) {
        const QString alias = IniLookup(ini, 0, "MODEL", QString::asprintf("ALIAS%02d", slot), QString());
        LogLine("strAlias=>>" + alias);
        if (alias.isEmpty())
            break;
        list_model->addItem(alias);
    }
}

void TiAPBuffer::list_modelClick() {
    // A click already stores the choice, before Select is pressed; Quit sets it back to -1.
    Device().ApBufferModelIndex = list_model->currentRow();
}

void TiAPBuffer::btn_model_selectClick() {
    // A list can have a current row that is not selected, so both are tested. Without a choice the
    // window stays open.
    if (list_model->currentRow() < 0 || list_model->selectedItems().isEmpty())
        return;
    Device().ApBufferModelIndex = list_model->currentRow();
    for (QWidget* control :
         std::initializer_list<QWidget*>{list_model, lbl_model, btn_model_select, btn_model_quit})
        control->hide();
    hide();
}

void TiAPBuffer::btn_model_quitClick() {
    // Dropping the choice makes the next showing offer the model list again.
    Device().ApBufferModelIndex = -1;
    hide();
}

void FillApBufferGrid(TiAPBuffer* viewer) {
    viewer->grid_ap_buffer->move(24, 32);
    viewer->grid_ap_buffer->setModel(&ApGrid());
    try {
        // The overload for a column of texts does the filling. If it throws, the rows before the
        // bad one and the addresses taken from them remain, and the column widths are still set
        // below.
        FillApBufferGrid(BurnTableGridColumn(Definitions().BurnTable));
    } catch (const ConversionError& error) {
        // A burn-table text that is no register spec ends the rebuild at that row.
        LogLine("Fail, FillApBufferGrid: " + error.text);
    }
    // The widths come after setModel, as a view without a model has no columns to size. Together
    // they take 298 of the grid's 320 pixels, leaving 22 for the frame and the permanent scroll
    // bar.
    viewer->grid_ap_buffer->setColumnWidth(0, 200);
    viewer->grid_ap_buffer->setColumnWidth(1, 98);
}

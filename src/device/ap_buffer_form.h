#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

// The IC buffer viewer: the AP buffer grid, or the model list from which AP Buffer Mode picks a model.
class TiAPBuffer : public QWidget {
    Q_OBJECT
public:
    explicit TiAPBuffer(QWidget* parent = nullptr);

    void FormShow();
    void list_modelClick();
    void btn_model_selectClick();
    void btn_model_quitClick();
    void FillModelAliasList();

    QTableView* grid_ap_buffer;
    QLabel* lbl_model;
    QListWidget* list_model;
    QPushButton* btn_model_select;
    QPushButton* btn_model_quit;

protected:
    void showEvent(QShowEvent* event) override;
};

// Rebuilds the AP buffer grid's addresses from the loaded model's burn table.
void FillApBufferGrid(TiAPBuffer* viewer);

#pragma once

#include "tuning/real_monitor_form.h"

#include <QWidget>

// Forms whose pages are not in the program yet: they exist, with their names, and show nothing.

class TiSelectPage : public QWidget {
    Q_OBJECT
public:
    explicit TiSelectPage(QWidget* parent = nullptr);
};

class TiAdrInfo : public QWidget {
    Q_OBJECT
public:
    explicit TiAdrInfo(QWidget* parent = nullptr);
};

#pragma once

#include <QWidget>

// Forms whose pages are not in the program yet: they exist, with their names, and show nothing.
class TiRealMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TiRealMonitor(QWidget* parent = nullptr);
};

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

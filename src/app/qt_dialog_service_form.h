#pragma once

#include "base/dialog_service.h"

// The program's dialog service: real modal Qt boxes and file dialogs.
class QtDialogService final : public DialogService {
public:
    int Message(const MessageRequest& request) override;
    std::optional<QString> QueryText(const TextQueryRequest& request) override;
    QString OpenFile(const FileDialogRequest& request) override;
    QString SaveFile(const FileDialogRequest& request) override;
};

// "Desc(*.a)|*.a|Other|*.b" as Qt's "Desc(*.a);;Other (*.b)".
QString QtFileFilter(const QString& filter);

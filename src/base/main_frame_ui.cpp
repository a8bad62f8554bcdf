#include "base/main_frame_ui.h"

#include <cstddef>

QWidget* MainFrame::Sheet(int index) const {
    if (index < 0 || index >= kSheetCount)
        return nullptr;
    return sheets[static_cast<std::size_t>(index)];
}

MainFrame& Frame() {
    static MainFrame frame;
    return frame;
}

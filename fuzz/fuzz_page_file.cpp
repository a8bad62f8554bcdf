// A register page file as the page loads it: read with its limits, parsed, filled into a grid, written again
// and parsed once more.
#include "target_support.h"
#include "tools/register_grid.h"
#include "tools/register_page_file.h"
#include "tools/register_row_field.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    // The refusal is not looked at, so a refused file still goes through the steps below with
    // whatever the reader returned.
    OutsideFileRead refusal;
    const RegisterPageFile file = ReadRegisterPageFile(FuzzFile(data, size), refusal);
    RegisterGridModel grid;
    FillRegisterRows(grid, file.leadingRows);
    for (const RegisterFilePage& page : file.pages) {
        // A new grid for each page keeps the leading rows and earlier pages out of the text
        // written for this one.
        RegisterGridModel pageGrid;
        FillRegisterRows(pageGrid, page.rows);
        const QByteArray written = FormatRegisterPage(page.caption, pageGrid);
        (void)ParseRegisterPageFile(written);
        // Row 0 is passed over, and a grid with no further rows skips the loop.
        for (int r = 1; r < pageGrid.RowCount(); ++r) {
            const QString spec = pageGrid.Cell(register_grid::kSpec, r);
            const QString text = pageGrid.Cell(register_grid::kWrite, r);
            // The message needs a parsed field, so other rows are skipped; it is built whether or
            // not the value is too wide.
            if (const auto field = ParseRegisterRowSpec(spec)) {
                (void)ParseWriteText(text, IsHexRowSpec(spec));
                (void)FieldTooWideMessage(spec, *field, text);
            }
        }
    }
    return 0;
}

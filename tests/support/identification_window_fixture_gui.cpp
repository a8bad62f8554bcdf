/*
 * Runs the identification with the real main window created and shown, leaving out the windowless
 * fixture's own path setup and drive scan.
 */
#include "identification_fixture.h"

#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "chip/model_identification_ui.h"
#include "parameters/read_ic_info_session.h"

#include <QTest>

IdentificationWindowFixture::IdentificationWindowFixture(Persona persona)
    : IdentificationFixture(persona, WithWindow{}) {
    if (!CreateForms()) {
        QTest::qFail("the forms were not created", __FILE__, __LINE__);
        // qFail records the failure without leaving the constructor, and the lines below need the
        // form.
        return;
    }
    Forms().iStart->show();
    if (!QTest::qWaitForWindowExposed(Forms().iStart, ScaledTimeout(5000)))
        QTest::qFail("the main window was not shown", __FILE__, __LINE__);
}

IdentificationWindowFixture::~IdentificationWindowFixture() {
    // Runs before the base destructor, so the forms go while the emulated session still exists.
    DestroyForms();
}

uint8_t IdentificationWindowFixture::Identify() {
    ReadingIcInfoScope session;
    return IdentifyModel();
}

#pragma once

// The waybill desk with the reference books and the gas-kind dialog, the books handed to
// the waybill page as its picker, as the start-up builds them; the books driven as the
// user would while they are shown modally.

#include "tests/support/waybilldesk.h"

#include "desk/findgaz.h"
#include "desk/sprav.h"
#include "platform/skin/testing/scriptedui.h"

#include <QApplication>
#include <QPushButton>

#include <functional>

namespace fixtures {

class ReferenceBooksDesk : public WaybillDesk {
protected:
    void SetUp() override
    {
        WaybillDesk::SetUp();
        sprav = std::make_unique<TSprav>(dm.get());
        findGaz = std::make_unique<TFind_Gaz>(dm.get());
        page->setReferencePicker(sprav.get());
    }
    void TearDown() override
    {
        page->setReferencePicker(nullptr);
        findGaz.reset();
        sprav.reset();
        WaybillDesk::TearDown();
    }

    // Runs `open`, which shows the books modally; `work` acts while they are shown, then
    // " Выход" closes them (unless `work` has closed them).
    void drive(const std::function<void()> &open, const std::function<void()> &work = {})
    {
        int shown = 0;
        platform::testing::ModalDriverScope driver([&](QDialog &d) {
            if (&d != sprav.get()) {
                ADD_FAILURE() << "Unexpected modal window " << d.objectName().toStdString();
                d.close();
                return;
            }
            ++shown;
            if (work)
                work();
            if (sprav->isVisible())
                sprav->btCloseForm->click();
        });
        open();
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(sprav->isVisible());
    }

    // The books open on a page; `work` runs in them.
    void onPage(int page, const std::function<void()> &work)
    {
        drive([&] { sprav->ShowModal(); },
              [&] {
                  QApplication::setActiveWindow(sprav.get());
                  sprav->pageButtons()[page]->click();
                  work();
              });
    }

    // A place of the places table.
    void addPlace(int number, const char *name)
    {
        addRow(dm->clMap, {{"Map_N", number}, {"Punkt_map", name ? QVariant(u(name)) : QVariant()}});
    }

    std::unique_ptr<TSprav> sprav;
    std::unique_ptr<TFind_Gaz> findGaz;
};

} // namespace fixtures

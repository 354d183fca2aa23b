/*
 * Writes the pseudo language tables once into a shared temporary folder, loads one program's
 * tables from there, and checks windows against them. SetUpTestSuite must have run before Folder
 * or Load, which use the folder unchecked. ExpectFits shows a window, lets its layout settle, then
 * reads it page by page and gathers the faults, so that one failure lists them all.
 */
#include "PseudoFixture.h"

#include "PseudoStrings.h"

#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTabWidget>
#include <QWidget>

namespace {

TempFolder *g_folder = nullptr;

void Settle()
{
    // Layouts and the deferred sizing of lists and combos run from posted events.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

void PseudoLanguageTest::SetUpTestSuite()
{
    TestApplication();
    // Runs again for each derived suite; only the first call writes the tables.
    if (!g_folder) {
        g_folder = new TempFolder;
        ASSERT_TRUE(PseudoStrings::WriteTables(BuildBinFolder() + QStringLiteral("strings/"),
                                               g_folder->path()));
    }
}

void PseudoLanguageTest::SetUp()
{
    ASSERT_NE(g_folder, nullptr);
}

QString PseudoLanguageTest::Folder()
{
    return g_folder->path();
}

void PseudoLanguageTest::Load(const QString &program)
{
    ASSERT_TRUE(LoadAppStrings(Folder(), program, PseudoStrings::kLcid));
}

void PseudoLanguageTest::ExpectFits(QWidget *window,
                                    const QString &shot,
                                    const std::function<void(WindowCheck &)> &data)
{
    window->show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->isVisible(); }));
    Settle();
    QStringList faults;
    // Each read starts a fresh WindowCheck, so data is called again to name its controls.
    auto read = [&](const QString &name) {
        WindowCheck check(window);
        if (data)
            data(check);
        for (const QString &text : check.Unmarked())
            faults << QStringLiteral("not from the tables: ") + text;
        for (const QStringList &cut :
             {check.CutTexts(), check.ToolbarOverflow(), check.Overlaps(), check.OutOfParent()})
            for (const QString &fault : cut)
                faults << QStringLiteral("cut: ") + fault;
        EXPECT_TRUE(SaveScreenshot(window, QStringLiteral("pseudo/") + name));
    };
    read(shot);
    // The page already open was read under the plain name. With three pages and the first open,
    // the others become shot_1 and shot_2.
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const int first = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == first)
                continue;
            tabs->setCurrentIndex(i);
            Settle();
            read(shot + QLatin1Char('_') + QString::number(i));
        }
        tabs->setCurrentIndex(first);
    }
    // A fault outside the tabs turns up again on each page; it is reported once.
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << shot.toStdString() << ":\n  "
                                  << faults.join(QStringLiteral("\n  ")).toStdString();
}

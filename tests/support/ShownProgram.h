#pragma once

#include "MainWindow.h"
#include "Program.h"
#include "ScriptedWindowSystem.h"
#include "TestCatalogue.h"

#include <QTest>
#include <memory>

// The program as a user meets it: started in the catalogue's folder on the
// scripted window system, its main window shown and active.
inline void startShownProgram(std::unique_ptr<Program>& program, ScriptedWindowSystem& windows,
                              const TestCatalogue& catalogue)
{
    program = std::make_unique<Program>(windows, catalogue.folder());
    QVERIFY(program->startUp());
    program->showMainWindow();
    TfrmMainRus* window = program->context().frmMainRus;
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Nothing was asked that the test did not answer, and every answer was asked for.
inline void verifyEveryQuestionAnswered(const ScriptedWindowSystem& windows)
{
    QCOMPARE(windows.unansweredCount(), 0);
    QCOMPARE(windows.pendingAnswers(), 0);
}

#pragma once

#include "WindowCheck.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>

class QWidget;

// Every program's string tables with a pseudo language beside 1033, in a program folder of
// the test program's own; each case loads the tables of the program whose windows it shows.
class PseudoLanguageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // The program folder holding strings/.
    static QString Folder();
    // Loads the program's tables in the pseudo language; the translator follows them.
    static void Load(const QString &program);

    // Shows the window, reads it on each page of its tabs and saves a picture of each
    // (screenshots/pseudo/<shot>*.png); every fault fails the case, naming the control.
    // data names the controls whose content is data.
    static void ExpectFits(QWidget *window,
                           const QString &shot,
                           const std::function<void(WindowCheck &)> &data = {});
};

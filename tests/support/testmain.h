// Entry point of a test file. A test built as a program of its own gets QtTest's main();
// in a program that holds several tests (TAVO_TEST_BUNDLE) the file registers its test
// under the file's name instead, and the program's main() runs the one its first
// argument names.
#pragma once

#include <QtTest/QtTest>

#ifdef TAVO_TEST_BUNDLE

namespace tavo::testbundle {
using Run = int (*)(int argc, char *argv[]);
// Registers the test defined in `file` (its base name without extension names it).
bool add(const char *file, Run run);
} // namespace tavo::testbundle

#define TAVO_TEST_REGISTER_(TestObject, body)                                                     \
    static int tavoTestRun_##TestObject(int argc, char *argv[]) { body }                          \
    [[maybe_unused]] static const bool tavoTestAdded_##TestObject =                               \
        ::tavo::testbundle::add(__FILE__, &tavoTestRun_##TestObject);

#define TAVO_TEST_MAIN(TestObject) TAVO_TEST_REGISTER_(TestObject, QTEST_MAIN_IMPL(TestObject))

#define TAVO_TEST_GUILESS_MAIN(TestObject)                                                        \
    TAVO_TEST_REGISTER_(TestObject,                                                               \
                        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();        \
                        QCoreApplication app(argc, argv);                                         \
                        app.setAttribute(Qt::AA_Use96Dpi, true); TestObject tc;                   \
                        QTEST_SET_MAIN_SOURCE_PATH return QTest::qExec(&tc, argc, argv);)

#else

#define TAVO_TEST_MAIN(TestObject) QTEST_MAIN(TestObject)
#define TAVO_TEST_GUILESS_MAIN(TestObject) QTEST_GUILESS_MAIN(TestObject)

#endif

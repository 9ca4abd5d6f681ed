// The main list and the schedule view with 10,000 tasks: filling the list, and opening the
// schedule view until it is shown. Prints the figures; asserts nothing.

#include "appfixture.h"
#include "store/taskrecord.h"
#include "views/frmMain.h"
#include "views/frmSchedule.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kTasks = 10000;
constexpr int kRounds = 7;

void fill(tw::test::TaskFolder& folder) {
    static const char* codes[] = {"MN", "ON", "HO", "DA", "WE", "WD", "WK", "BI", "MO", "QU", "YE"};
    auto db = tw::Database::open(folder.databasePath());
    auto cursor = db->openTable(QStringLiteral("Tasks"));
    sqlite3_exec(db->handle(), "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kTasks; ++i) {
        tw::TaskRecord r = tw::test::procedure(QStringLiteral("Task %1").arg(i), QString::fromLatin1(codes[i % 11]), i % 100);
        r.NEXTDATE = QDate(2027, 1, 1).addDays(i % 365);
        r.NEXTTIME = QTime(0, 0).addSecs(60 * (i % 1440));
        tw::addTaskRecord(*cursor, r);
    }
    sqlite3_exec(db->handle(), "COMMIT", nullptr, nullptr, nullptr);
}

struct Figures {
    double best = 0, median = 0, worst = 0;
};

template <class F> Figures measure(F&& step) {
    std::vector<double> ms;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

void print(const char* what, const Figures& f, int targetMs) {
    std::printf("  %-34s best %7.1f ms  median %7.1f ms  worst %7.1f ms  (target under %d ms)\n", what, f.best, f.median,
                f.worst, targetMs);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tw::test::AppFixture fixture;
    fill(fixture.folder);
    if (!fixture.start()) {
        std::printf("start-up failed\n");
        return 1;
    }
    tw::frmMain& main = fixture.main();

    const Figures list = measure([&] {
        main.refreshList();
        QCoreApplication::processEvents();
    });
    const Figures schedule = measure([&] {
        delete fixture.windows->find<tw::frmSchedule>();
        tw::frmSchedule& view = fixture.windows->get<tw::frmSchedule>();
        view.show();
        QCoreApplication::processEvents();
    });

    std::printf("main window and schedule view, %d tasks (%d rounds)\n", kTasks, kRounds);
    print("main list filled", list, 100);
    print("schedule view opened and shown", schedule, 300);
    return 0;
}

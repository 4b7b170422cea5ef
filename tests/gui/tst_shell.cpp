#include "TestSupport.h"
#include "project/Project.h"
#include "project/Startup.h"
#include "settings/FormGeometry.h"
#include "settings/IdeSettings.h"
#include "shell/FormMainIDE.h"
#include "text/Cp1251.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace kelvo;

class TstShell : public QObject
{
    Q_OBJECT

private slots:
    void firstStartBuildsTestProjectAndStoresSettings();
    void reopensLastProjectWithStoredGeometry();
};

void TstShell::firstStartBuildsTestProjectAndStoresSettings()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    test::ScriptedOperator op;
    {
        TFormMainIDE w(appDir, &op);
        w.show();
        QTRY_VERIFY(!w.startupPending()); // the first refresh runs once the loop does
        QCOMPARE(w.windowTitle(), QStringLiteral("Kelvo: ") + testProjectPath(appDir));
        QVERIFY(w.logText().endsWith(startuptexts::kTestProject));
        QCOMPARE(w.project().params().deviceCount(), 3);
        const auto *tree = w.findChild<QTreeWidget *>();
        QVERIFY(tree);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->child(2)->text(0), QStringLiteral("Имя прибора 2 (Ferrelv1.00)"));
        w.close();
    }
    QVERIFY(op.messages.isEmpty());
    QCOMPARE(IdeSettings::load(appDir).lastProject, testProjectPath(appDir));
    QCOMPARE(test::readAll(appDir + QStringLiteral("Form.ini")).size(), 29);
    QVERIFY(test::readAll(appDir + QStringLiteral("Connect.ini")).startsWith("[Low level]\r\nAccess Point=COM\r\n"));
}

void TstShell::reopensLastProjectWithStoredGeometry()
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    test::ScriptedOperator op;
    const QString path = appDir + QStringLiteral("Объект/Объект.prj");
    {
        Project p(op);
        p.params().ProjectName = path;
        QVERIFY(QDir().mkpath(p.projectDir()));
        p.InitParPrj(devicetypes::first());
        p.addSingleDevice(devicetypes::byName(QStringLiteral("Dorvik_v1.00")));
        QVERIFY(p.SaveFileProject(path));
    }
    IdeSettings s = IdeSettings::defaults(appDir);
    s.lastProject = path;
    QVERIFY(s.save(appDir));
    FormGeometry g;
    g.left = 30;
    g.top = 40;
    g.width = 640;
    g.height = 480;
    g.state = FormGeometry::Normal;
    QVERIFY(g.save(appDir + FormGeometry::fileName()));

    TFormMainIDE w(appDir, &op);
    w.showAsStored();
    QTRY_VERIFY(!w.startupPending());
    QVERIFY(!w.isMaximized());
    QCOMPARE(w.geometry().size(), QSize(640, 480));
    QVERIFY(w.logText().endsWith(startuptexts::kOpened + path));
    QCOMPARE(w.windowTitle(), QStringLiteral("Kelvo: ") + path);
    QCOMPARE(w.project().params().FSingle.at(0)->TypePribStr, QStringLiteral("Dorvik_v1.00"));
    QVERIFY(op.messages.isEmpty());
}

QTEST_MAIN(TstShell)
#include "tst_shell.moc"

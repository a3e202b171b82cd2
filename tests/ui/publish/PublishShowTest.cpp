// "Veröffentlichen…" driven through the window: the start page preset, the target remembered per
// show folder without its password, plain FTP confirmed at every run, the German messages of
// a publish that cannot start or cannot reach its server, and the dialog against a real sshd.
#include "TestServers.h"
#include "WindowTestSupport.h"
#include "ui/common/ApplicationStyle.h"
#include "ui/publish/PublishDialog.h"
#include "ui/window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include <unistd.h>

using bildertafel::ui::MainWindow;
using bildertafel::ui::PublishDialog;
using namespace bildertafel::uitest;

namespace {

template <typename Control>
Control& part(PublishDialog& dialog, const char* name) {
    auto* found = dialog.findChild<Control*>(name);
    if (found == nullptr)
        qFatal("control %s missing", name);
    return *found;
}

// Opens the dialog through the window's action, lets drive work in it, and closes it.
void inPublishDialog(MainWindow& window, const std::function<void(PublishDialog&)>& drive) {
    window.setPublishDialogShown([&drive](PublishDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog, &drive] {
            drive(dialog);
            part<QPushButton>(dialog, "Close").click();
        });
    });
    control<QAction>(window, "Publish").trigger();
}

} // namespace

class PublishShowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theStartPageIsPreset_data();
    void theStartPageIsPreset();
    void theTargetComesBackForItsShowFolderOnly();
    void theKeyChooserShowsEveryFileAndUserIsWhomSshTakes_data();
    void theKeyChooserShowsEveryFileAndUserIsWhomSshTakes();
    void aPublishThatCannotGoSaysWhatToDo_data();
    void aPublishThatCannotGoSaysWhatToDo();
    void aRealServer_data();
    void aRealServer();
    void anObjectStoreTakesItsOwnFields();

private:
    // The window with the show folder opened; its lists of previews and pictures too when asked.
    bool openShow(MainWindow& window, const QString& show, bool withPictureFolders = false);

    QString m_startFolder;
    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
};

void PublishShowTest::initTestCase() {
    // The user's settings go to a folder of the test, set before anything reads them.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // No keyring answers in a test: passwords stay in memory.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "");
    bildertafel::ui::useApplicationStyle();
    m_startFolder = QDir::currentPath();
}

void PublishShowTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = canonical(m_dir->path());
    QVERIFY(makeFiles(m_root, {"show/minis/a.jpg", "show/bilder/a.jpg", "show/alt.html",
                               "show/zz.html", "zweite/index.html"}));
    QVERIFY(QDir::setCurrent(m_root));
}

void PublishShowTest::cleanup() {
    QDir::setCurrent(m_startFolder);
    m_dir.reset();
}

bool PublishShowTest::openShow(MainWindow& window, const QString& show, bool withPictureFolders) {
    if (!doubleClickFolderRow(dir1(window, 1), show))
        return false;
    return !withPictureFolders || (doubleClickFolderRow(dir1(window, 2), show + "/minis") &&
                                   doubleClickFolderRow(dir1(window, 3), show + "/bilder"));
}

void PublishShowTest::theStartPageIsPreset_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("preset");
    QTest::newRow("none written, none selected: the first") << ""
                                                            << ""
                                                            << "alt.html";
    QTest::newRow("the one written last") << "neu"
                                          << ""
                                          << "neu.html";
    QTest::newRow("the selected one before the one written") << "neu"
                                                             << "zz.html"
                                                             << "zz.html";
}

void PublishShowTest::theStartPageIsPreset() {
    QFETCH(QString, written);
    QFETCH(QString, selected);
    QFETCH(QString, preset);
    MainWindow window;
    ScriptedDialogs& dialogs = scriptDialogs(window);
    QVERIFY(startWindow(window));
    QVERIFY(openShow(window, m_root + "/show", true));
    if (!written.isEmpty()) {
        dialogs.answers = {written};
        clickWidget(control<QPushButton>(window, "Command3"));
    }
    if (!selected.isEmpty())
        QVERIFY(clickEntry(file1(window, 1), selected));

    QStringList offered;
    QString shown;
    inPublishDialog(window, [&](PublishDialog& dialog) {
        auto& pages = part<QComboBox>(dialog, "StartPage");
        for (int i = 0; i < pages.count(); ++i)
            offered << pages.itemText(i);
        shown = pages.currentText();
    });
    QCOMPARE(offered, namesOf(file1(window, 1)));
    QCOMPARE(shown, preset);
}

void PublishShowTest::theTargetComesBackForItsShowFolderOnly() {
    MainWindow window;
    scriptDialogs(window);
    QVERIFY(startWindow(window));
    QVERIFY(openShow(window, m_root + "/show"));
    inPublishDialog(window, [](PublishDialog& dialog) {
        part<QComboBox>(dialog, "Protocol").setCurrentIndex(1);
        part<QLineEdit>(dialog, "Host").setText("www.example.de");
        part<QSpinBox>(dialog, "Port").setValue(2121);
        part<QLineEdit>(dialog, "User").setText("anna");
        part<QLineEdit>(dialog, "Password").setText("Geheimnis-4711");
        part<QLineEdit>(dialog, "RemoteFolder").setText("fotos/urlaub");
        part<QLineEdit>(dialog, "BaseAddress").setText("https://www.example.de/urlaub/");
        part<QCheckBox>(dialog, "DeleteUnneeded").setChecked(true);
    });

    using Fields = QStringList;
    auto fieldsOf = [](PublishDialog& dialog) {
        return Fields{part<QComboBox>(dialog, "Protocol").currentText(),
                      part<QLineEdit>(dialog, "Host").text(),
                      part<QSpinBox>(dialog, "Port").text(),
                      part<QLineEdit>(dialog, "User").text(),
                      part<QLineEdit>(dialog, "Password").text(),
                      part<QLineEdit>(dialog, "RemoteFolder").text(),
                      part<QLineEdit>(dialog, "BaseAddress").text(),
                      part<QCheckBox>(dialog, "DeleteUnneeded").isChecked() ? "ja" : "nein"};
    };
    Fields again;
    inPublishDialog(window, [&](PublishDialog& dialog) { again = fieldsOf(dialog); });
    // The password never reached a server, so nothing remembers it.
    QCOMPARE(again, (Fields{"FTPS (FTP mit TLS)", "www.example.de", "2121", "anna", "",
                            "fotos/urlaub", "https://www.example.de/urlaub/", "ja"}));

    QVERIFY(doubleClickFolderRow(dir1(window, 1), m_root));
    QVERIFY(openShow(window, m_root + "/zweite"));
    Fields other;
    inPublishDialog(window, [&](PublishDialog& dialog) { other = fieldsOf(dialog); });
    QCOMPARE(other, (Fields{"SFTP (SSH)", "", "22", "", "", "", "", "nein"}));

    const QByteArray stored = readBytes(m_config.path() + "/bildertafel/bildertafel.conf");
    QVERIFY2(stored.contains("www.example.de"), stored.constData());
    QVERIFY2(!stored.contains("Geheimnis-4711"), stored.constData());
}

void PublishShowTest::theKeyChooserShowsEveryFileAndUserIsWhomSshTakes_data() {
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user"); // the placeholder of "Benutzer"
    QTest::newRow("a host of ssh's configuration") << "SFTP (SSH)"
                                                   << "fotos"
                                                   << "anna";
    QTest::newRow("another host: the local user") << "SFTP (SSH)"
                                                  << "anderswo.de"
                                                  << "root";
    QTest::newRow("FTPS takes nothing of ssh") << "FTPS (FTP mit TLS)"
                                               << "fotos"
                                               << "";
}

void PublishShowTest::theKeyChooserShowsEveryFileAndUserIsWhomSshTakes() {
    QFETCH(QString, protocol);
    QFETCH(QString, host);
    QFETCH(QString, user);
    if (::getuid() != 0)
        QSKIP("the local user of the rows is root");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_root));
    const auto restoreHome = qScopeGuard([&home] { qputenv("HOME", home); });
    QVERIFY(writeBytes(m_root + "/.ssh/config", "Host fotos\n    User anna\n"));
    QVERIFY(writeBytes(m_root + "/.ssh/mein-schluessel", "-----BEGIN OPENSSH PRIVATE KEY-----"));
    MainWindow window;
    scriptDialogs(window);
    QVERIFY(startWindow(window));
    QVERIFY(openShow(window, m_root + "/show"));
    QString placeholder;
    QStringList filters;
    inPublishDialog(window, [&](PublishDialog& dialog) {
        part<QComboBox>(dialog, "Protocol").setCurrentText(protocol);
        auto& hostField = part<QLineEdit>(dialog, "Host");
        hostField.setText(host);
        QMetaObject::invokeMethod(&hostField, "editingFinished");
        placeholder = part<QLineEdit>(dialog, "User").placeholderText();
        if (protocol != "SFTP (SSH)")
            return;
        QTimer::singleShot(0, [&filters] {
            if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                filters << chooser->selectedNameFilter() << chooser->nameFilters();
                chooser->reject();
            }
        });
        part<QPushButton>(dialog, "KeyFile").menu()->actions().constFirst()->trigger();
    });
    QCOMPARE(placeholder, user);
    // A key of any name is in view at once; the usual names are the second choice.
    if (protocol == "SFTP (SSH)")
        QCOMPARE(filters, (QStringList{"Alle Dateien (*)", "Alle Dateien (*)",
                                       "Private Schlüssel (id_* *.pem *.key)"}));
}

void PublishShowTest::aPublishThatCannotGoSaysWhatToDo_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("baseAddress");
    QTest::addColumn<QString>("said");
    QTest::newRow("no server") << ""
                               << ""
                               << "Bitte den Server angeben";
    QTest::newRow("a web address that is none") << "127.0.0.1"
                                                << "www.example.de"
                                                << "ist keine Adresse im Web";
}

void PublishShowTest::aPublishThatCannotGoSaysWhatToDo() {
    QFETCH(QString, host);
    QFETCH(QString, baseAddress);
    QFETCH(QString, said);
    MainWindow window;
    scriptDialogs(window);
    QVERIFY(startWindow(window));
    QVERIFY(openShow(window, m_root + "/show"));
    QString report;
    bool canOpenInBrowser = true;
    inPublishDialog(window, [&](PublishDialog& dialog) {
        part<QLineEdit>(dialog, "Host").setText(host);
        part<QSpinBox>(dialog, "Port").setValue(bildertafel::test::freePort());
        part<QLineEdit>(dialog, "Password").setText("Geheimnis-4711");
        part<QLineEdit>(dialog, "BaseAddress").setText(baseAddress);
        part<QPushButton>(dialog, "Publish").click();
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.isRunning(); }, 30000));
        report = part<QPlainTextEdit>(dialog, "Report").toPlainText();
        canOpenInBrowser = part<QPushButton>(dialog, "OpenInBrowser").isEnabled();
    });
    QVERIFY2(report.contains(said), qPrintable(report));
    QVERIFY(!canOpenInBrowser);
    // A password that reached no server is not kept for the next time.
    QString password = "(not shown)";
    inPublishDialog(window, [&](PublishDialog& dialog) {
        password = part<QLineEdit>(dialog, "Password").text();
    });
    QCOMPARE(password, QString());
}

void PublishShowTest::aRealServer_data() {
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<bool>("keyKnown");
    QTest::addColumn<bool>("withKey"); // else only a password, which this server refuses
    QTest::addColumn<bool>("keyFile"); // a key file chosen, its passphrase asked
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("landed");
    // The bar after the run, and after a second one (a publish: with nothing left to send); a
    // run stopped before its plan counts nothing.
    QTest::addColumn<QStringList>("bar");
    // "Abbrechen" once the bar has counted this many files of 40 more pictures; -1: never.
    QTest::addColumn<int>("cancelAt");
    QTest::newRow("a publish lands the show")
        << false << true << true << false << "3 Dateien gesendet" << true
        << QStringList{"3 von 3 Dateien", "Nichts zu senden"} << -1;
    QTest::newRow("Probelauf lists and sends nothing")
        << true << true << true << false << "Zu senden: 3 Dateien" << false
        << QStringList{"Probelauf: 3 Dateien, 51 Byte würden gesendet"} << -1;
    QTest::newRow("an unknown key answered no sends nothing")
        << false << false << true << false << "wurde nicht bestätigt; es wurde nichts gesendet"
        << false << QStringList{""} << -1;
    QTest::newRow("a wrong password sends nothing")
        << false << true << false << false << "Bitte Benutzername und Passwort prüfen" << false
        << QStringList{""} << -1;
    QTest::newRow("a chosen key file with its passphrase lands the show")
        << false << true << false << true << "3 Dateien gesendet" << true
        << QStringList{"3 von 3 Dateien"} << -1;
    // The bar shows what reached the server, as the report says it.
    QTest::newRow("Abbrechen counts the files that arrived")
        << false << true << true << false << "Abgebrochen. Schon auf dem Server: " << false
        << QStringList{} << 2;
}

void PublishShowTest::aRealServer() {
    QFETCH(bool, dryRun);
    QFETCH(bool, keyKnown);
    QFETCH(bool, withKey);
    QFETCH(bool, keyFile);
    QFETCH(QString, said);
    QFETCH(bool, landed);
    QFETCH(QStringList, bar);
    QFETCH(int, cancelAt);
    if (const std::string missing = bildertafel::test::SshServer::missing(); !missing.empty()) {
        if (bildertafel::test::missingServerFails())
            QFAIL(missing.c_str());
        QSKIP(missing.c_str());
    }
    bildertafel::test::SshServer server;
    const std::string failed = server.launch();
    QVERIFY2(failed.empty(), failed.c_str());
    if (!keyKnown)
        QVERIFY(writeBytes(QString::fromStdString(server.knownHosts().string()), {}));
    // Only the test's own key: no agent of the machine.
    qunsetenv("SSH_AUTH_SOCK");
    QByteArray page = "<img src=\"minis/a.jpg\"><a href=\"bilder/a.jpg\">a</a>";
    for (int i = 0; cancelAt >= 0 && i < 40; ++i) {
        const QByteArray name = "bilder/gross" + QByteArray::number(i) + ".jpg";
        QVERIFY(writeBytes(m_root + "/show/" + name, QByteArray(400000, char('a' + i % 26))));
        page += "<a href=\"" + name + "\">" + QByteArray::number(i) + "</a>";
    }
    QVERIFY(writeBytes(m_root + "/show/seite.html", page));
    const QString noKeys = m_root + "/keine-schluessel";
    QVERIFY(QDir().mkpath(noKeys));
    const QString locked = m_root + "/geschuetzt";
    if (keyFile) {
        QVERIFY(bildertafel::test::runQuietly("ssh-keygen -q -t ed25519 -N geheim -f " +
                                              locked.toStdString()));
        QFile authorized(QString::fromStdString(server.authorizedKeys().string()));
        QVERIFY(authorized.open(QIODevice::Append));
        authorized.write(readBytes(locked + ".pub"));
    }
    QStringList passphraseAsked;

    MainWindow window;
    scriptDialogs(window);
    QVERIFY(startWindow(window));
    QVERIFY(openShow(window, m_root + "/show"));
    QString report;
    QString cancelledBar;
    QStringList asked;
    inPublishDialog(window, [&](PublishDialog& dialog) {
        dialog.setAdjustOptions([&](bildertafel::publish::PublishOptions& options) {
            options.knownHostsPath = server.knownHosts().string();
            options.sshFolder = withKey ? server.sshFolder().string() : noKeys.toStdString();
            options.cacheFolder = (m_root + "/cache").toStdString();
        });
        dialog.setAsk([&asked](const QString& text, const QString&) {
            asked << text;
            return false;
        });
        dialog.setAskPassphrase([&](const QString& text) -> std::optional<QString> {
            passphraseAsked << text;
            return QStringLiteral("geheim");
        });
        if (keyFile) {
            // "Schlüsseldatei…" → "Schlüsseldatei wählen…", the file typed into its dialog as a
            // user would. selectFile() leaves the name field alone once it has the focus, so the
            // path goes into the field itself, and the picker tries until the dialog is gone.
            QTimer picker;
            QObject::connect(&picker, &QTimer::timeout, [&] {
                if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    if (auto* name = chooser->findChild<QLineEdit*>("fileNameEdit")) {
                        name->setText(locked);
                    }
                    QMetaObject::invokeMethod(chooser, "accept");
                }
            });
            picker.start(50);
            part<QPushButton>(dialog, "KeyFile").menu()->actions().constFirst()->trigger();
            picker.stop();
        }
        part<QComboBox>(dialog, "StartPage").setCurrentText("seite.html");
        part<QLineEdit>(dialog, "Host").setText("127.0.0.1");
        part<QSpinBox>(dialog, "Port").setValue(server.port());
        part<QLineEdit>(dialog, "User").setText(qEnvironmentVariable("USER", "root"));
        part<QLineEdit>(dialog, "Password").setText(withKey ? "" : "falsch");
        part<QLineEdit>(dialog, "RemoteFolder").setText(QString::fromStdString(server.root()));
        auto& progress = part<QProgressBar>(dialog, "Progress");
        QObject::connect(&progress, &QProgressBar::valueChanged, &dialog, [&](int value) {
            if (cancelAt >= 0 && value >= cancelAt)
                part<QPushButton>(dialog, "Cancel").click();
        });
        for (int run = 0; run < std::max<qsizetype>(bar.size(), 1); ++run) {
            part<QPushButton>(dialog, dryRun ? "DryRun" : "Publish").click();
            QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.isRunning(); }, 30000));
            if (run == 0)
                report = part<QPlainTextEdit>(dialog, "Report").toPlainText();
            if (run < bar.size())
                QCOMPARE(progress.text(), bar[run]);
        }
        if (cancelAt >= 0)
            cancelledBar = progress.text();
    });
    QVERIFY2(report.contains(said), qPrintable(report));
    if (dryRun)
        QVERIFY2(report.contains("bilder/a.jpg"), qPrintable(report));
    // The unknown key is asked with its fingerprint, and only then.
    QCOMPARE(asked.size(), keyKnown ? 0 : 1);
    QCOMPARE(passphraseAsked.size(), keyFile ? 1 : 0);
    if (!keyKnown)
        QVERIFY2(asked.front().contains("SHA256:"), qPrintable(asked.front()));
    const std::string onServer = bildertafel::test::listNames(server.root());
    QCOMPARE(QString::fromStdString(onServer).contains("seite.html"), landed);
    if (!landed && cancelAt < 0)
        QCOMPARE(QString::fromStdString(onServer), QString());
    if (cancelAt >= 0) {
        // Some files, not all of the 43: as many as the report names.
        const QRegularExpressionMatch counted =
            QRegularExpression("^(\\d+) von 43 Dateien$").match(cancelledBar);
        QVERIFY2(counted.hasMatch(), qPrintable(cancelledBar));
        const int sent = counted.captured(1).toInt();
        QVERIFY2(sent >= cancelAt && sent < 43, qPrintable(cancelledBar));
        QVERIFY2(report.contains(QStringLiteral("Schon auf dem Server: %1 Datei").arg(sent)),
                 qPrintable(report));
    }
}

// The object store's endpoint, keys, bucket and region go into the publish as typed; the port
// gives way to the region; the fields come back for the show without the secret.
void PublishShowTest::anObjectStoreTakesItsOwnFields() {
    MainWindow window;
    scriptDialogs(window);
    QVERIFY(startWindow(window));
    QVERIFY(openShow(window, m_root + "/show"));
    const QString endpoint =
        QStringLiteral("http://127.0.0.1:%1").arg(bildertafel::test::freePort());
    std::optional<bildertafel::publish::PublishOptions> given;
    QString report;
    QString target;
    bool serverPartsShown = true; // the port and the key file, which an object store has not
    inPublishDialog(window, [&](PublishDialog& dialog) {
        dialog.setAdjustOptions(
            [&](bildertafel::publish::PublishOptions& options) { given = options; });
        part<QComboBox>(dialog, "Protocol").setCurrentIndex(3);
        serverPartsShown = part<QSpinBox>(dialog, "Port").isVisibleTo(&dialog) ||
                           part<QPushButton>(dialog, "KeyFile").isVisibleTo(&dialog);
        part<QLineEdit>(dialog, "Host").setText(endpoint);
        part<QLineEdit>(dialog, "User").setText("AKIA4711");
        part<QLineEdit>(dialog, "Password").setText("Geheimnis-4711");
        part<QLineEdit>(dialog, "RemoteFolder").setText("fotos/hochzeit 2026");
        part<QLineEdit>(dialog, "Region").setText("fsn1");
        part<QCheckBox>(dialog, "PublicRead").setChecked(true);
        part<QPushButton>(dialog, "Publish").click();
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.isRunning(); }, 30000));
        report = part<QPlainTextEdit>(dialog, "Report").toPlainText();
    });
    QVERIFY(!serverPartsShown);
    QVERIFY(given);
    QCOMPARE(QString::fromStdString(given->s3.endpoint), endpoint);
    QCOMPARE(QString::fromStdString(given->s3.region), QString("fsn1"));
    QCOMPARE(QString::fromStdString(given->s3.accessKey), QString("AKIA4711"));
    QCOMPARE(QString::fromStdString(given->s3.secretKey), QString("Geheimnis-4711"));
    QVERIFY(given->s3.publicRead);
    QVERIFY(given->password.empty());
    QVERIFY2(report.contains("nicht erreichbar"), qPrintable(report));
    QStringList again;
    inPublishDialog(window, [&](PublishDialog& dialog) {
        again = {part<QComboBox>(dialog, "Protocol").currentText(),
                 part<QLineEdit>(dialog, "Host").text(),
                 part<QLineEdit>(dialog, "User").text(),
                 part<QLineEdit>(dialog, "Password").text(),
                 part<QLineEdit>(dialog, "RemoteFolder").text(),
                 part<QLineEdit>(dialog, "Region").text()};
    });
    QCOMPARE(again, (QStringList{"S3-kompatibler Objektspeicher", endpoint, "AKIA4711", "",
                                 "fotos/hochzeit 2026", "fsn1"}));
}

QTEST_MAIN(PublishShowTest)
#include "PublishShowTest.moc"

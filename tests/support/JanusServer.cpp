/*
 * Runs a Janus process for the tests out of a temporary folder. Start settles the ports, has
 * WriteConfiguration fill the folder, launches the program and probes its ports until they accept;
 * Stop asks the process to end and Kill forces it. A pid above zero is what counts as running, and
 * it is set and cleared together with the life of process. Folder and ports outlast the process,
 * so a later Start uses them again and the log can be read after a stop.
 */
#include "support/JanusServer.h"

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace Halvoren::Test {

namespace {

const char* kJanusLibraries = "/usr/lib/x86_64-linux-gnu/janus";

// Binding to port 0 lets the system choose; the probe gives the port up again on return. 0 means
// the address could not be bound.
uint16_t FreePort(const QString& address)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(address), 0))
        return 0;
    return probe.serverPort();
}

// The sizes are compared in UTF-8 bytes, since one QString character can take several: "é" is one
// character but two bytes.
bool WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

// The parameter hides the member of the same name and has already been moved from, so the ports
// are read through this->options. That relies on options being declared before them.
JanusServer::JanusServer(Options options)
    : options(std::move(options)), port(this->options.port), securePort(this->options.securePort)
{
}

JanusServer::JanusServer() : JanusServer(Options()) {}

JanusServer::~JanusServer()
{
    Stop();
}

std::string JanusServer::ScriptFolder()
{
    return HALVOREN_TEST_SUPPORT_DIR "/janus";
}

// Runs again on a restart in the same folder: the files are overwritten, and a link that already
// exists only makes QFile::link fail, which is ignored.
bool JanusServer::WriteConfiguration()
{
    const QString root = folder.path();
    QDir dir(root);
    for (const char* sub : {"plugins", "transports", "empty"})
        if (!dir.mkpath(sub))
            return false;
    // Only what the tests need is loaded: symbolic links in folders of our own.
    QFile::link(QString("%1/transports/libjanus_websockets.so").arg(kJanusLibraries), root + "/transports/libjanus_websockets.so");
    if (options.videoRoom)
        QFile::link(QString("%1/plugins/libjanus_videoroom.so").arg(kJanusLibraries), root + "/plugins/libjanus_videoroom.so");
    if (!options.luaScript.empty())
        QFile::link(QString("%1/plugins/libjanus_lua.so").arg(kJanusLibraries), root + "/plugins/libjanus_lua.so");

    // The event and logger folders point at an empty one, so nothing is loaded from them. The
    // token lines and the media block are written only when their options are set, which otherwise
    // leaves Janus to its defaults.
    const QString general = QString("general: {\n configs_folder = \"%1\"\n plugins_folder = \"%1/plugins\"\n"
                                    " transports_folder = \"%1/transports\"\n events_folder = \"%1/empty\"\n"
                                    " loggers_folder = \"%1/empty\"\n debug_level = %2\n protected_folders = []\n")
                                .arg(root)
                                .arg(options.debugLevel) +
                            (options.tokenAuthSecret.empty()
                                 ? QString()
                                 : QString(" token_auth = true\n token_auth_secret = \"%1\"\n")
                                       .arg(QString::fromStdString(options.tokenAuthSecret))) +
                            "}\nnat: { ice_ignore_list = \"vmnet\" }\nplugins: {}\ntransports: {}\n" +
                            (options.minNackQueueMs > 0 ? QString("media: { min_nack_queue = %1 }\n").arg(options.minNackQueueMs)
                                                        : QString());
    // From here on a securePort of 0 means no TLS. With 9000 this gives "wss = true wss_port =
    // 9000" and the certificate block below is written too.
    const QString secure = securePort == 0
                               ? QString("wss = false")
                               : QString("wss = true wss_port = %1 wss_ip = \"127.0.0.1\"").arg(securePort);
    const QString certificates = securePort == 0 ? QString()
                                                 : QString("certificates: { cert_pem = \"%1\" cert_key = \"%2\" }\n")
                                                       .arg(QString::fromStdString(options.tlsCertificate),
                                                            QString::fromStdString(options.tlsKey));
    const QString websockets = QString("general: { json = \"plain\" ws = true ws_port = %1 ws_ip = \"%2\" %3 }\n"
                                       "admin: { admin_ws = false }\n")
                                   .arg(port)
                                   .arg(QString::fromStdString(options.bindAddress), secure) +
                               certificates;
    // Written even without a script; the plug-in is then not linked into the plugins folder, so
    // the file goes unused.
    const QString lua = QString("general: { path = \"/usr/share/janus/lua\" script = \"%1\" }\n")
                            .arg(QString::fromStdString(options.luaScript));
    return WriteFile(root + "/janus.jcfg", general) &&
           WriteFile(root + "/janus.transport.websockets.jcfg", websockets) &&
           WriteFile(root + "/janus.plugin.videoroom.jcfg", "general: {}\n") &&
           WriteFile(root + "/janus.plugin.lua.jcfg", lua);
}

bool JanusServer::Start()
{
    if (pid > 0)
        return true;
    if (!folder.isValid())
        return false;
    const QString address = QString::fromStdString(options.bindAddress);
    // A namespace of the server's own has no listener yet: any port free here is free there.
    if (port == 0)
        port = FreePort(options.netns.empty() ? address : QString("127.0.0.1"));
    // TLS needs both the certificate and the key. With one missing, a requested securePort is
    // dropped to 0, which WriteConfiguration and SecureUrl take as no TLS.
    const bool tls = !options.tlsCertificate.empty() && !options.tlsKey.empty();
    if (!tls)
        securePort = 0;
    else if (securePort == 0)
        securePort = FreePort(QStringLiteral("127.0.0.1"));
    if (port == 0 || (tls && securePort == 0) || !WriteConfiguration())
        return false;
    // Found on PATH, so that a run can be pointed at another build (or at a broken one, to see
    // that the tests notice).
    const QString program = QStandardPaths::findExecutable("janus");
    if (program.isEmpty())
        return false;
    const QString root = folder.path();
    process = std::make_unique<QProcess>();
    // The -L file is the one LogText reads; the process's own output goes to the null device
    // below.
    const QStringList arguments {"-C", root + "/janus.jcfg", "-F", root, "-o", "-L", root + "/janus.log", "-N"};
    if (options.netns.empty()) {
        process->setProgram(program);
        process->setArguments(arguments);
    } else {
        // `ip netns exec` replaces itself with Janus: the PID stays Janus's.
        process->setProgram("ip");
        process->setArguments(QStringList {"netns", "exec", QString::fromStdString(options.netns), program} + arguments);
    }
    process->setWorkingDirectory(root);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Janus must not outlive a test that crashes.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process->start();
    if (!process->waitForStarted(5000))
        return false;
    // Set before the probing, because Stop does nothing without a pid and has to end a Janus that
    // never starts listening.
    pid = process->processId();
    QElapsedTimer clock;
    clock.start();
    const auto accepts = [](const QString& host, uint16_t at) {
        QTcpSocket probe;
        probe.connectToHost(host, at);
        return probe.waitForConnected(200);
    };
    // A started process is not yet a listening one, so the ports are tried for up to 15 seconds
    // with a pause of up to 50 ms between tries. With TLS both ports must accept.
    while (clock.elapsed() < 15000) {
        if (accepts(address, port) && (securePort == 0 || accepts(QStringLiteral("127.0.0.1"), securePort)))
            return true;
        // Reaps a Janus that ended, which a signal probe would still find as a zombie.
        if (process->waitForFinished(50))
            break;
    }
    // Reached on the timeout and when Janus ended early. Stop clears pid, so IsRunning is false,
    // but the log stays for the failure message.
    Stop();
    return false;
}

void JanusServer::Stop()
{
    if (pid <= 0)
        return;
    const auto target = static_cast<pid_t>(pid);
    // Cleared first, so that every way out below leaves the server marked as stopped; target keeps
    // the number for the signals.
    pid = -1;
    // A Janus that already ended and was reaped: its PID may belong to another process by now.
    if (process->state() == QProcess::NotRunning) {
        process.reset();
        return;
    }
    ::kill(target, SIGTERM);
    // SIGTERM leaves Janus 5 seconds to shut down before SIGKILL. The wait also reaps the child.
    if (!process->waitForFinished(5000)) {
        ::kill(target, SIGKILL);
        process->waitForFinished(5000);
    }
    process.reset();
}

// Sends no SIGTERM first. The state check keeps the signal from a PID that was already reaped, and
// port keeps its value, so Start does not look for a new one.
void JanusServer::Kill()
{
    if (pid <= 0)
        return;
    if (process->state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    pid = -1;
    process->waitForFinished(5000);
    process.reset();
}

std::string JanusServer::Url() const
{
    return "ws://" + options.bindAddress + ":" + std::to_string(port);
}

std::string JanusServer::SecureUrl() const
{
    return securePort == 0 ? std::string() : "wss://127.0.0.1:" + std::to_string(securePort);
}

std::string JanusServer::LogText() const
{
    QFile file(folder.path() + "/janus.log");
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The token is an expiry an hour ahead, the word janus and the plug-ins, joined by commas, then a
// colon and the signature. At second 1000 with plug-in "p" the signed text is "4600,janus,p".
std::string JanusServer::MakeSignedToken(const std::vector<std::string>& plugins) const
{
    QString data = QString::number(QDateTime::currentSecsSinceEpoch() + 3600) + ",janus";
    for (const auto& plugin : plugins)
        data += "," + QString::fromStdString(plugin);
    // The HMAC covers exactly the text before the colon, keyed with the same secret that
    // WriteConfiguration gives Janus.
    const QByteArray signature = QMessageAuthenticationCode::hash(
        data.toUtf8(), QByteArray::fromStdString(options.tokenAuthSecret), QCryptographicHash::Sha1);
    return (data + ":" + signature.toBase64()).toStdString();
}

} // namespace Halvoren::Test

// pelion-sim: a meter on a TCP port or a serial device, until killed.
#include "sim/sim_faults.h"
#include "sim/sim_models.h"
#include "sim/sim_options.h"
#include "sim/sim_server.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Flushes after each line, so a message is out before the process goes on or exits.
void err(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString error, help;
    // The program name is dropped first. An empty result means either a help request or a bad
    // command line, and a non-empty help text tells them apart: help goes to stdout with status 0,
    // an error to stderr with status 2.
    const auto options = sim::parseSimOptions(app.arguments().mid(1), &error, &help);
    if (!options) {
        if (!help.isEmpty()) {
            std::fputs(help.toLocal8Bit().constData(), stdout);
            return 0;
        }
        err(QStringLiteral("pelion-sim: %1").arg(error));
        err(sim::usageText());
        return 2;
    }

    auto faults = sim::FaultPlan::parse(options->faults, options->seed, &error);
    if (!faults) {
        err(QStringLiteral("pelion-sim: %1").arg(error));
        return 2;
    }
    const sim::ModelInfo* model = sim::findModel(options->model);
    if (!model) {
        err(QStringLiteral("pelion-sim: unknown model \"%1\" (known: %2)")
                .arg(options->model, sim::modelNames().join(QStringLiteral(", "))));
        return 2;
    }

    const sim::LinkKind link = options->tcp ? sim::LinkKind::Tcp : sim::LinkKind::Serial;
    auto device = sim::makeDevice(*options, link, [](const QString& text) { err(text); }, &error);
    if (!device) {
        err(QStringLiteral("pelion-sim: %1").arg(error));
        return 1;
    }

    // The context only borrows the device and the fault plan; both are locals declared before the
    // endpoints, so they are destroyed after them.
    sim::ServeContext context;
    context.device = device.get();
    context.faults = &*faults;
    context.pacing.enabled = options->pace;
    // A baud of zero or less selects the model's default; the serial port is opened at this same
    // rate.
    context.pacing.baud = options->baud > 0 ? options->baud : model->defaultBaud();
    if (options->verbose)
        context.log = [](const QString& text) { err(text); };

    QString banner;
    // Declared outside the branches so that the chosen endpoint lives until the event loop
    // returns.
    std::unique_ptr<sim::TcpEndpoint> tcp;
    std::unique_ptr<sim::SerialEndpoint> serial;
    if (options->tcp) {
        tcp = std::make_unique<sim::TcpEndpoint>(context);
        if (!tcp->listen(options->tcpAddress, options->tcpPort, &error)) {
            err(QStringLiteral("pelion-sim: %1").arg(error));
            return 1;
        }
        banner = tcp->banner();
    } else {
        serial = std::make_unique<sim::SerialEndpoint>(context);
        const int parity = options->parity == sim::Parity::Odd ? 1 : options->parity == sim::Parity::Even ? 2 : 0;
        if (!serial->open(options->serialDevice, context.pacing.baud, parity, &error)) {
            err(QStringLiteral("pelion-sim: %1").arg(error));
            return 1;
        }
        // Once the event loop runs, a failure can no longer return from here, so it ends the loop
        // with status 1.
        QObject::connect(serial.get(), &sim::SerialEndpoint::failed, &app, [](const QString& why) {
            err(QStringLiteral("pelion-sim: %1").arg(why));
            QCoreApplication::exit(1);
        });
        banner = serial->banner();
    }
    // Printed only after listening or opening has succeeded, and flushed because piped output
    // would otherwise stay in the buffer while the loop runs.
    std::fprintf(stdout, "%s\n", banner.toLocal8Bit().constData());
    std::fflush(stdout);
    return app.exec();
}

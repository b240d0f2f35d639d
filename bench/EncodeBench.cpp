// Encoding and decoding a 100 MB document: first the passes alone (the
// cipher over the editor's bytes, block by block, and the count of the
// encoding's bytes made before its room is taken), then the whole run
// through the encoding dialog's OK on a 100 MB and a 10 MB document, from
// OK until the editor holds the result, with the longest stretch in which
// the window handled no events, and how long a Cancel takes from when it is
// due until the editor has its text back and the dialog is closed. An
// encoded document is one long line for the editor. Settings go to a
// temporary folder and sounds to a recorder. Runs headless
// (QT_QPA_PLATFORM=offscreen) or on a display.
// Targets: the passes alone at least 200 MB/s; through the dialog at least
// 150 MB/s and at most 1.5 s of processor time per 100 MB (all threads) at
// load <= 2; events handled at least every 50 ms; a Cancel takes effect
// within 50 ms.

#include "shell/MainScreen.h"

#include "BenchSupport.h"

#include "encoding/Encode.h"
#include "encoding/EncodedDocument.h"
#include "platform/window/Form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

// Processor seconds of this thread: on a shared machine the wall clock also
// counts the time other programs had the processor.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Processor seconds of the whole process, every thread of the run included.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The machine's load over the last minute.
double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    // Until the editor held the result, before the dialog's closing slide.
    double resultSeconds = -1;
    double resultCpuSeconds = 0;
    double longestGapMs = 0;
    double cancelMs = -1;
};

// Presses OK in the dialog with the password typed; `cancelAfterMs` >= 0
// presses Cancel once that much time has passed.
Run runDialog(MainScreen& s, const QString& password, int cancelAfterMs) {
    Run run;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.longestGapMs = std::max(run.longestGapMs, (now - lastTick) / 1e6);
        lastTick = now;
    });
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        Encode& d = platform::instanceOf<Encode>();
        if (!d.isVisible())
            return;
        poll.stop();
        d.Text1->setText(password);
        d.TextCodeRetype->setText(password);
        QTimer cancel;
        cancel.setSingleShot(true);
        QObject::connect(&cancel, &QTimer::timeout, [&] { d.LabelCancel_Click(); });
        clock.start();
        const double cpu = processSeconds();
        const QMetaObject::Connection held = QObject::connect(s.Text2, &QsciScintilla::textChanged, [&] {
            if (run.resultSeconds < 0 && !s.Text2->isEmpty()) {
                run.resultSeconds = clock.nsecsElapsed() / 1e9;
                run.resultCpuSeconds = processSeconds() - cpu;
            }
        });
        lastTick = 0;
        ticker.start();
        if (cancelAfterMs >= 0)
            cancel.start(cancelAfterMs);
        d.LabelOK_Click();
        // Until the window has painted the result and answers again.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        const qint64 end = clock.nsecsElapsed();
        ticker.stop();
        run.seconds = end / 1e9;
        run.cpuSeconds = processSeconds() - cpu;
        QObject::disconnect(held);
        if (cancelAfterMs >= 0)
            run.cancelMs = (end - cancelAfterMs * 1000000LL) / 1e6;
        if (d.isVisible())
            d.LabelCancel_Click();
    });
    poll.start();
    s.LabelEncode_Click();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::Sandbox sandbox;
    MainScreen& s = platform::loaded<MainScreen>();
    s.show();
    s.Text2->show();

    const QString password = QStringLiteral("Geheimes Paßwort");
    const QByteArray key = encoding::ansiCodes(password);
    const QString path = sandbox.folder.filePath(QStringLiteral("gross.txt"));
    bench::writeGermanText(path, 100 * 1000 * 1000, 7);
    s.Text2->LoadFile(path);
    const QByteArray hundred = s.Text2->rawText();

    {
        QElapsedTimer clock;
        qint64 last = 0;
        double gap = 0;
        const encoding::GoOn look = [&] {
            gap = std::max(gap, (clock.nsecsElapsed() - last) / 1e6);
            last = clock.nsecsElapsed();
            return true;
        };
        QByteArray encoded;
        QByteArray decoded;
        clock.start();
        double cpu = threadSeconds();
        encoding::encodeText(hundred, key, encoded, look);
        const double encodeSeconds = clock.nsecsElapsed() / 1e9;
        const double encodeCpu = threadSeconds() - cpu;
        const double encodeGap = gap;
        const qsizetype bodyStart = encoding::utf8Offset(encoded, encoding::writeHeader(key).size());
        gap = 0;
        last = 0;
        clock.restart();
        cpu = threadSeconds();
        encoding::decodeBody(QByteArrayView(encoded).sliced(bodyStart), key, decoded, look);
        const double decodeSeconds = clock.nsecsElapsed() / 1e9;
        const double decodeCpu = threadSeconds() - cpu;
        const double mb = hundred.size() / 1e6;
        std::printf("pass alone, encode %.0f MB: %.3f s = %.0f MB/s (processor time %.3f s = %.0f MB/s; target"
                    " 200 MB/s), longest stretch without a look at events %.1f ms (target 50 ms)\n",
                    mb, encodeSeconds, mb / encodeSeconds, encodeCpu, mb / encodeCpu, encodeGap);
        std::printf("pass alone, decode %.0f MB: %.3f s = %.0f MB/s (processor time %.3f s = %.0f MB/s; target"
                    " 200 MB/s), longest stretch %.1f ms%s\n",
                    mb, decodeSeconds, mb / decodeSeconds, decodeCpu, mb / decodeCpu, gap,
                    decoded == hundred ? "" : ", TEXT DIFFERS");

        // The count of the result's bytes that comes before the room is
        // taken: a pass of its own over the whole text (the least of three
        // rounds, all threads' share added up as one thread).
        double countCpu = 0;
        bool countRight = true;
        for (int round = 0; round < 3; ++round) {
            qint64 counted = 0;
            cpu = threadSeconds();
            const encoding::PassResult result = encoding::encodedBlocks(
                hundred, key, {}, [&](qsizetype, qint64 bytes) { counted += bytes; });
            const double spent = threadSeconds() - cpu;
            countRight &= result == encoding::PassResult::Done && counted == encoded.size();
            countCpu = round == 0 ? spent : std::min(countCpu, spent);
        }
        std::printf("pass alone, count of the encoding's bytes %.0f MB: processor time %.3f s = %.0f MB/s, load"
                    " %.1f%s\n",
                    mb, countCpu, mb / countCpu, loadAverage(), countRight ? "" : ", COUNT DIFFERS (void)");
    }

    for (const qsizetype size : {qsizetype(10 * 1000 * 1000), qsizetype(100 * 1000 * 1000)}) {
        const QByteArray plain = hundred.left(size);
        s.Text2->setRawText(plain);
        const double megabytes = plain.size() / 1e6;
        const Run encode = runDialog(s, password, -1);
        const bool encoded = s.Text2->rawText().size() > plain.size();
        const Run decode = runDialog(s, password, -1);
        const bool back = s.Text2->rawText() == plain;
        const double cpuTarget = 1.5 * megabytes / 100;
        std::printf("dialog, encode %.0f MB: %.3f s = %.0f MB/s (target 150 MB/s), processor time %.3f s (target"
                    " %.2f s at load <= 2), longest gap between events %.1f ms (target 50 ms), load %.1f%s\n",
                    megabytes, encode.seconds, megabytes / encode.seconds, encode.cpuSeconds, cpuTarget,
                    encode.longestGapMs, loadAverage(), encoded ? "" : ", NOT ENCODED");
        std::printf("dialog, decode %.0f MB: %.3f s = %.0f MB/s (target 150 MB/s), processor time %.3f s (target"
                    " %.2f s at load <= 2), longest gap between events %.1f ms (target 50 ms), load %.1f%s\n",
                    megabytes, decode.seconds, megabytes / decode.seconds, decode.cpuSeconds, cpuTarget,
                    decode.longestGapMs, loadAverage(), back ? "" : ", TEXT DIFFERS");
        std::printf("  of which until the editor held the result (before the closing slide): encode %.3f s = %.0f MB/s,"
                    " processor time %.3f s; decode %.3f s = %.0f MB/s, processor time %.3f s\n",
                    encode.resultSeconds, megabytes / encode.resultSeconds, encode.resultCpuSeconds,
                    decode.resultSeconds, megabytes / decode.resultSeconds, decode.resultCpuSeconds);
        const Run cancelled = runDialog(s, password, 20);
        std::printf("dialog, Cancel during the encoding run of %.0f MB: %.1f ms until the text is back and the"
                    " dialog closed (target 50 ms), longest gap %.1f ms%s\n",
                    megabytes, cancelled.cancelMs, cancelled.longestGapMs,
                    s.Text2->rawText() == plain ? "" : ", TEXT DIFFERS");
    }
    if (!sandbox.boxes.shown().empty())
        std::printf("unexpected message: %s\n", qPrintable(sandbox.boxes.shown().back().prompt));
    return 0;
}

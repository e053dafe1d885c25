/*
 * Formats each log message with its kind, source file, line number and function, and prints it to
 * standard error in a single fprintf call.
 */
#include "scbmessageoutput.h"

#include <cstdio>

void scbMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    const char* format = nullptr;
    switch (type) {
    case QtDebugMsg: format = "Debug: %s (%s:%u, %s)\n"; break;
    case QtWarningMsg: format = "Warning: %s (%s:%u, %s)\n"; break;
    case QtCriticalMsg: format = "Critical: %s (%s:%u, %s)\n"; break;
    case QtFatalMsg: format = "Fatal: %s (%s:%u, %s)\n"; break;
    // Any other message type, such as info messages, prints nothing.
    default: return;
    }
    const QByteArray text = msg.toLocal8Bit();
    // Release builds of the toolkit record no file or function: print them empty.
    const char* file = context.file ? context.file : "";
    const char* function = context.function ? context.function : "";
    std::fprintf(stderr, format, text.constData(), file, unsigned(context.line), function);
}

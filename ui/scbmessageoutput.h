#ifndef SCBMESSAGEOUTPUT_H
#define SCBMESSAGEOUTPUT_H

#include <QtGlobal>
#include <QString>

// Writes every log line of the program to standard error, one line per write.
void scbMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg);

#endif // SCBMESSAGEOUTPUT_H

#ifndef FAKEPROMPTS_H
#define FAKEPROMPTS_H

#include "prompts.h"

#include <QList>
#include <QQueue>

// Answers the program's modal questions in tests and records what was asked.
// Installed for its lifetime.
class FakePrompts : public Prompts::Responder
{
public:
    struct Asked
    {
        QString kind; // "question", "information", "warning", "critical", "file", "color", "url"
        QString title;
        QString text;
        // The button a real box would take on Return.
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // The buttons of a message box.
        QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
    };

    FakePrompts() { Prompts::setResponder(this); }
    ~FakePrompts() override { Prompts::setResponder(nullptr); }

    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& title,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        static const char* kinds[] = {"none", "information", "warning", "critical", "question"};
        asked.append({kinds[int(icon) < 5 ? int(icon) : 0], title, text, defaultButton, buttons});
        if (!buttonAnswers.isEmpty())
            return buttonAnswers.dequeue();
        return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    }

    QString fileName(Prompts::FileKind, const QString& caption, const QString& dir,
                     const QString& filter) override
    {
        asked.append({"file", caption, dir + "|" + filter, QMessageBox::NoButton});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }

    QColor color(const QColor& initial) override
    {
        asked.append({"color", QString(), initial.name(), QMessageBox::NoButton});
        return colorAnswers.isEmpty() ? QColor() : colorAnswers.dequeue();
    }

    // The desktop opens what it is given unless urlAnswers says otherwise.
    bool openUrl(const QUrl& url) override
    {
        asked.append({"url", QString(), url.toString(), QMessageBox::NoButton});
        const bool opens = urlAnswers.isEmpty() || urlAnswers.dequeue();
        if (opens)
            opened.append(url);
        return opens;
    }

    int count(const QString& kind) const
    {
        int n = 0;
        for (const Asked& a : asked)
            n += a.kind == kind;
        return n;
    }

    QList<Asked> asked;
    QQueue<QMessageBox::StandardButton> buttonAnswers;
    QQueue<QString> fileAnswers;
    QQueue<QColor> colorAnswers;
    QQueue<bool> urlAnswers;
    QList<QUrl> opened;
};

#endif // FAKEPROMPTS_H

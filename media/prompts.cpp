/*
 * Each prompt first checks one file-scope Responder pointer. When one is set, the call goes to it,
 * no Qt dialog is shown and the parent widget is dropped. With none set, the matching static
 * function of QMessageBox, QFileDialog, QColorDialog or QDesktopServices runs. All message kinds
 * pass through one private function. completeSaveName and openUrl build on question and warning,
 * so their prompts reach a Responder too.
 */
#include "prompts.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
// Shared by every function here and read anew on each call, so a Responder set or cleared between
// prompts takes effect at the next one.
Prompts::Responder* responder = nullptr;
}

void Prompts::setResponder(Responder* r)
{
    responder = r;
}

// Picks Qt's static box by the icon; any icon other than Question, Warning and Critical, NoIcon
// included, gets the information box.
QMessageBox::StandardButton Prompts::message(QMessageBox::Icon icon, QWidget* parent,
                                             const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    if (responder)
        return responder->message(icon, title, text, buttons, defaultButton);
    switch (icon) {
    case QMessageBox::Question:
        return QMessageBox::question(parent, title, text, buttons, defaultButton);
    case QMessageBox::Warning:
        return QMessageBox::warning(parent, title, text, buttons, defaultButton);
    case QMessageBox::Critical:
        return QMessageBox::critical(parent, title, text, buttons, defaultButton);
    default:
        return QMessageBox::information(parent, title, text, buttons, defaultButton);
    }
}

QMessageBox::StandardButton Prompts::question(QWidget* parent, const QString& title,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return message(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

// Ok is the only button, so the answer carries nothing and is dropped; the same holds for warning
// and critical below.
void Prompts::information(QWidget* parent, const QString& title, const QString& text)
{
    message(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void Prompts::warning(QWidget* parent, const QString& title, const QString& text)
{
    message(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void Prompts::critical(QWidget* parent, const QString& title, const QString& text)
{
    message(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

QString Prompts::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter)
{
    if (responder)
        return responder->fileName(OpenFile, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Prompts::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter)
{
    if (responder)
        return responder->fileName(SaveFile, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString Prompts::completeSaveName(QWidget* parent, const QString& title, const QString& name,
                                  const QString& extension)
{
    // A name of only spaces counts as empty, so the caller gets the empty string it would get had
    // the user cancelled the dialog.
    if (name.trimmed().isEmpty())
        return QString();
    // Any suffix the user typed is kept as it stands, even one other than extension: "plan.txt"
    // comes back unchanged.
    if (!QFileInfo(name).suffix().isEmpty())
        return name;
    // "plan" with ".scb3" becomes "plan.scb3"; the question below names it by its file name alone,
    // without the folder.
    const QString completed = name + extension;
    // Any answer but Yes keeps the existing file and returns empty; a missing completed file is
    // returned without asking.
    if (QFileInfo::exists(completed)
        && question(parent, title,
                    QFileInfo(completed).fileName()
                        + " already exists. Do you want to replace it?",
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return QString();
    return completed;
}

QString Prompts::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    if (responder)
        return responder->fileName(ExistingFolder, caption, dir, QString());
    // A chosen link is handed back as the link, never as where it leads.
    return QFileDialog::getExistingDirectory(
        parent, caption, dir, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QColor Prompts::getColor(const QColor& initial, QWidget* parent)
{
    if (responder)
        return responder->color(initial);
    return QColorDialog::getColor(initial, parent);
}

bool Prompts::openUrl(const QUrl& url, QWidget* parent)
{
    // A Responder's answer stands in for the desktop's, so a test can make the warning below
    // appear.
    const bool opened = responder ? responder->openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        // A file by its path, as the user finds it; a web page by its address.
        const QString what =
            url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
        warning(parent, "Cannot open",
                "No program was found to open " + what + ".\nPlease open it by hand.");
    }
    return opened;
}

#include "prompts.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>

namespace {
Prompts::Responder* responder = nullptr;
}

void Prompts::setResponder(Responder* r)
{
    responder = r;
}

QMessageBox::StandardButton Prompts::message(QMessageBox::Icon icon, QWidget* parent,
                                             const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons)
{
    if (responder)
        return responder->message(icon, title, text, buttons);
    switch (icon) {
    case QMessageBox::Question:
        return QMessageBox::question(parent, title, text, buttons);
    case QMessageBox::Warning:
        return QMessageBox::warning(parent, title, text, buttons);
    case QMessageBox::Critical:
        return QMessageBox::critical(parent, title, text, buttons);
    default:
        return QMessageBox::information(parent, title, text, buttons);
    }
}

QMessageBox::StandardButton Prompts::question(QWidget* parent, const QString& title,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons)
{
    return message(QMessageBox::Question, parent, title, text, buttons);
}

void Prompts::information(QWidget* parent, const QString& title, const QString& text)
{
    message(QMessageBox::Information, parent, title, text, QMessageBox::Ok);
}

void Prompts::warning(QWidget* parent, const QString& title, const QString& text)
{
    message(QMessageBox::Warning, parent, title, text, QMessageBox::Ok);
}

void Prompts::critical(QWidget* parent, const QString& title, const QString& text)
{
    message(QMessageBox::Critical, parent, title, text, QMessageBox::Ok);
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

bool Prompts::openUrl(const QUrl& url)
{
    if (responder)
        return responder->openUrl(url);
    return QDesktopServices::openUrl(url);
}

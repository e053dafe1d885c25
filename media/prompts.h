#ifndef PROMPTS_H
#define PROMPTS_H

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QUrl>

class QWidget;

// Every modal question the program asks (message boxes, file and colour
// choosers, opening a web address or a file with the desktop) goes through
// here. The program uses the real dialogs; tests install a Responder that
// answers in their place.
class Prompts
{
public:
    enum FileKind { OpenFile, SaveFile, ExistingFolder };

    class Responder
    {
    public:
        virtual ~Responder() = default;
        // defaultButton is the one a real box takes on Return; NoButton
        // leaves the choice to the box.
        virtual QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& title,
                                                    const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) = 0;
        virtual QString fileName(FileKind kind, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
        virtual QColor color(const QColor& initial) = 0;
        virtual bool openUrl(const QUrl& url) = 0;
    };

    // Null gives the real dialogs back. The responder is not owned.
    static void setResponder(Responder* responder);

    static QMessageBox::StandardButton question(
        QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static void information(QWidget* parent, const QString& title, const QString& text);
    static void warning(QWidget* parent, const QString& title, const QString& text);
    static void critical(QWidget* parent, const QString& title, const QString& text);

    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    // A name from the save dialog, with the extension (".scb3", say) added
    // when the user typed none. The dialog asked before replacing only the
    // name as typed: when the completed name is an existing file, the user is
    // asked here, under the title, with No as the default. Empty when the
    // name is empty or the user keeps the file.
    static QString completeSaveName(QWidget* parent, const QString& title, const QString& name,
                                    const QString& extension);
    static QString getExistingDirectory(QWidget* parent, const QString& caption,
                                        const QString& dir);
    static QColor getColor(const QColor& initial, QWidget* parent = nullptr);
    // Hands the address to the desktop. When the desktop cannot open it (no
    // program for it is installed, say), a warning names the page or the
    // file, so that the user can open it by hand; false then.
    static bool openUrl(const QUrl& url, QWidget* parent = nullptr);

private:
    static QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent,
                                               const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton);
};

#endif // PROMPTS_H

#pragma once
// The book of modem sites kept in the application's settings file:
//   [Connections\Connection] count=<n>
//   [Connections\C-<k>]      nam=<site> phone=<number> parfile=<text>
// Entries are numbered 1 ... count and read afresh on every call.
#include <QString>
#include <cstdint>
#include <vector>

struct BookEntry {
    int number = 0;     // 1-based entry number
    QString name;
    QString phone;
    QString parfile;
};

class ConnectionBook {
public:
    // The settings file is outside input: a count beyond this is read as
    // this many, so a damaged file cannot make the dialog walk billions of
    // entries, and the book grows no further.
    static constexpr int kMaxEntries = 256;

    explicit ConnectionBook(QString settingsFile) : m_file(std::move(settingsFile)) {}

    // Stored count; `defaultCount` when the key is missing (listing and
    // deleting read it with 1, adding and editing with 0).
    int count(int defaultCount) const;
    BookEntry entry(int number) const;
    // Every entry 1 ... count (default 1) whose phone is not empty, in order:
    // what the "Connect To:" list shows.
    std::vector<BookEntry> listed() const;

    // Appends an entry; gives its number, or 0 when the book is full.
    int add(const QString& name, const QString& phone);
    // Rewrites entry `number` (its parfile is written empty).
    void store(int number, const QString& name, const QString& phone);
    // Removes entry `number` (1 ... count); later entries move down one
    // place. False when there is no such entry.
    bool remove(int number);

    const QString& file() const { return m_file; }

private:
    QString m_file;
};

// The section of an entry: "Connections\C-<number>".
QString BookSection(int number);

// True when every character is one a modem takes in a dial string:
// digits, '*', '#', ',', '+', 'P', 'T', 'W' (either case) and blanks.
// An empty number is not dialable.
bool IsDialablePhone(const QString& phone);
// The refusal shown for a number that is not dialable.
QString PhoneRefusalText(const QString& phone);

// Parses "a.b.c.d" (each 0-255, blanks around it ignored) into the address,
// first octet in the most significant byte. False for anything else.
bool ParseIpAddress(const QString& text, uint32_t& address);

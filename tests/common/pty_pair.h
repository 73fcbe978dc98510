#pragma once
// A connected pair of pseudo-terminals made by socat, for serial tests:
// what is written to one end arrives at the other. The ends are symlinks in
// a fresh folder; socat is stopped when the pair goes out of scope.
#include <QProcess>
#include <QString>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // False when socat could not make the pair (the reason in error()).
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString endA() const { return m_a; }
    QString endB() const { return m_b; }

private:
    QProcess m_socat;
    QString m_a, m_b, m_error;
    bool m_ok = false;
};

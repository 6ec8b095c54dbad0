/*
 * Loads an htpasswd file into user and hash pairs, accepting only bcrypt hashes, and checks HTTP
 * Basic Authorization headers against those pairs with crypt_r. readHtpasswd fills the vector that
 * PasswordCheck::allows reads. allows first looks up the SHA-256 of the whole header, under
 * mutex_, in a set of headers that already passed. Only on a miss does it decode the credentials
 * and run one bcrypt comparison, which it does under hashing_. A header that passes is added to
 * the set, and the set is cleared once it grows past 256 entries.
 */
#include "htpasswd.h"

#include <QCryptographicHash>
#include <QFile>

#include <crypt.h>
#include <cstring>

namespace {

// The form htpasswd -B writes: exactly 60 characters starting "$2y$", "$2b$" or "$2a$".
bool isBcrypt(const std::string &hash)
{
    return hash.size() == 60 && hash[0] == '$' && hash[1] == '2'
           && (hash[2] == 'y' || hash[2] == 'b' || hash[2] == 'a') && hash[3] == '$';
}

// Equal without telling by its time where they differ.
bool sameText(const std::string &a, const std::string &b)
{
    // Only the length is told by an early return; equal-length texts always take a full pass.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // The XOR of every byte pair is ORed in, so one differing byte leaves diff nonzero without
    // ending the loop early.
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

bool readHtpasswd(const QString &path, std::vector<HtpasswdEntry> &entries, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("htpasswd %1: %2").arg(path, file.errorString());
        return false;
    }
    // Cleared only once the file is open, so an unreadable file leaves the caller's entries as
    // they were.
    entries.clear();
    // Counts every physical line, blank and comment lines included, so the messages name the line
    // an editor shows.
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int colon = line.indexOf(':');
        // Zero or negative means no colon at all or an empty user name before it.
        if (colon <= 0) {
            error = QStringLiteral("htpasswd %1 line %2: not USER:HASH").arg(path).arg(number);
            return false;
        }
        HtpasswdEntry entry;
        entry.user = line.left(colon).toStdString();
        // Everything after the first colon, so a hash with a stray colon stays whole and then
        // fails the bcrypt test.
        entry.hash = line.mid(colon + 1).toStdString();
        if (!isBcrypt(entry.hash)) {
            error = QStringLiteral("htpasswd %1 line %2: the password of \"%3\" is not a bcrypt hash; "
                                   "make it with htpasswd -B")
                        .arg(path).arg(number).arg(QString::fromStdString(entry.user));
            return false;
        }
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        error = QStringLiteral("htpasswd %1: no user in it").arg(path);
        return false;
    }
    return true;
}

bool PasswordCheck::allows(const std::string &authorization) const
{
    static const std::string basic = "Basic ";
    // Only the Basic scheme, matched case-sensitively; a header shorter than "Basic " compares
    // unequal.
    if (authorization.compare(0, basic.size(), basic) != 0)
        return false;
    // The key is the hex SHA-256 of the whole header, so the set never holds the password in
    // clear.
    const std::string remembered = QCryptographicHash::hash(QByteArray::fromStdString(authorization),
                                                            QCryptographicHash::Sha256).toHex().toStdString();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (passed_.count(remembered))
            return true;
    }
    if (entries_.empty())
        return false;
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(authorization.substr(basic.size())));
    const int colon = decoded.indexOf(':');
    if (colon < 0)
        return false;
    const std::string user = decoded.left(colon).toStdString();
    const std::string password = decoded.mid(colon + 1).toStdString();
    const HtpasswdEntry *found = nullptr;
    // The scan does not stop at a match, so a repeated user name resolves to its last line.
    for (const HtpasswdEntry &entry : entries_)
        if (entry.user == user)
            found = &entry;
    // An unknown user costs a hash too: the answer's time tells nothing.
    const std::string &hash = found ? found->hash : entries_.front().hash;
    bool matches;
    {
        // One hash at a time: a flood of wrong passwords takes one core at
        // most, never the poller's.
        std::lock_guard<std::mutex> lock(hashing_);
        crypt_data data;
        std::memset(&data, 0, sizeof data);
        // crypt_r rehashes the password with the salt and cost taken from the stored hash; a null
        // return counts as no match.
        const char *hashed = crypt_r(password.c_str(), hash.c_str(), &data);
        matches = hashed && sameText(hashed, hash);
    }
    // Checked only after hashing, so an unknown user and a wrong password take the same time.
    if (!found || !matches)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Bounded: a flood of good passwords cannot grow it without end.
        if (passed_.size() > 256)
            passed_.clear();
        passed_.insert(remembered);
    }
    return true;
}

// The FTP client's parsers of what a server says, against odd and hostile replies: the
// control connection's lines, the passive ports, SIZE, MDTM, PWD and the listings.

#include <TarvixUtil/ftptext_p.h>

#include <QtTest>

namespace detail = TarvixUtil::ftp::detail;

namespace {
// A reply as the table spells it: code, last line (its first 40 bytes), its length, reason.
QString spelled(const detail::answer& a)
{
    // The text is cut at 40 bytes and the reason at 60, while the length is taken from the whole
    // text, so a row still shows how long a cut line really was.
    return QString("%1|%2|%3|%4")
        .arg(a.code)
        .arg(QString::fromStdString(a.text.substr(0, 40)))
        .arg(a.text.size())
        .arg(QString::fromStdString(a.reason.substr(0, 60)));
}

// What the reader makes of `input` given in pieces of `piece` bytes: the replies, then
// "overflow" when it gave up on an endless reply.
QStringList read(const QByteArray& input, int piece)
{
    // One reader serves all the pieces, because a line or a CR LF pair may be split between two of
    // them and the reader has to hold the first half until the rest arrives.
    detail::ReplyReader reader;
    QStringList replies;
    // The piece size must be above zero, or the loop would not advance. The last piece may be
    // shorter, since mid() stops at the end of the input.
    for (int at = 0; at < input.size(); at += piece) {
        const QByteArray part = input.mid(at, piece);
        reader.add(part.constData(), std::size_t(part.size()));
        // The reader is drained after each piece, so two replies arriving together are both
        // listed, in the order they were sent.
        detail::answer a;
        while (reader.take(a))
            replies << spelled(a);
    }
    // Asked once, after all the input. Replies completed before the reader gave up would stand in
    // front of the word in the list.
    if (reader.overflowed())
        replies << "overflow";
    return replies;
}

QByteArray repeated(const QByteArray& line, int times)
{
    QByteArray all;
    for (int i = 0; i < times; ++i)
        all += line;
    return all;
}

std::vector<std::string> linesOf(const QByteArray& data)
{
    return detail::parseLines(data.toStdString());
}
} // namespace

// One table drives all the parsers. A row names its parser, and oddReplies() picks the call by
// that name and turns the result into text, so that ports, sizes, times, names and whole replies
// share a single string column.
class TestFtpReplies : public QObject
{
    Q_OBJECT

private slots:
    // Each row: the parser, what the server sent, what the parser must make of it.
    void oddReplies_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");

        // Several replies are joined by line feeds. An empty list becomes an empty string, which
        // stands for input that yields no reply at all.
        auto reply = [](const char* name, const QByteArray& in, const QStringList& out) {
            QTest::newRow(name) << "reply" << in << out.join('\n');
        };
        reply("one line", "220 ready\r\n", {"220|220 ready|9|220 ready"});
        reply("LF only", "220 ready\n", {"220|220 ready|9|220 ready"});
        reply("empty lines first", "\r\n\n\r\n\r\n220 ok\r\n", {"220|220 ok|6|220 ok"});
        reply("code alone", "200\r\n", {"200|200|3|200"});
        // Lines with fewer than three characters cannot hold a code and are passed over; the valid
        // line after them must still be found.
        reply("too short", "20\r\n2\r\n\r\n200 x\r\n", {"200|200 x|5|200 x"});
        reply("no digits", "abc def\r\nxyz\r\n-\r\n", {});
        // A fourth digit right after the first three means the line has no code, so 2200 must not
        // be read as 220.
        reply("four digits", "2200 ready\r\n99999 x\r\n", {});
        reply("no such first digit", "000 none\r\n099 low\r\n600 high\r\n", {});
        // Without a line end the reply is not complete, so nothing is handed out yet.
        reply("unfinished", "220 rea", {});
        reply("two at once", "150 opening\r\n226 done\r\n",
              {"150|150 opening|11|150 opening", "226|226 done|8|226 done"});
        // For a refusal the reason joins the first and last lines: the code, "Disk quota exceeded"
        // from the first, then "; End" from the last. The text field holds only the last line.
        reply("refusal, reason on the first line", "550-Disk quota exceeded\r\n550 End\r\n",
              {"550|550 End|7|550 Disk quota exceeded; End"});
        // The first line has nothing after its dash, so the reason is the last line alone, with no
        // stray separator.
        reply("refusal, reason on the last line", "451-\r\n451 No space left on device\r\n",
              {"451|451 No space left on device|27|451 No space left on device"});
        reply("refusal, the same words twice", "452-No room\r\n452 No room\r\n", {"452|452 No room|11|452 No room"});
        // Only the opening code followed by a space ends the reply. "211-still" has the dash and
        // "150 other" has a different code, so both are inner lines and neither appears in the
        // reason.
        reply("multi-line, coded lines inside", "211-Features:\r\n EPSV\r\n211-still\r\n150 other\r\n211 End\r\n",
              {"211|211 End|7|211 Features:; End"});
        reply("multi-line, empty lines inside", "220-\r\n\r\n\r\n220 \r\n", {"220|220 |4|220 "});
        // The line is kept up to 8192 bytes and the rest dropped up to its end, so that the 221
        // reply behind it is still read correctly. Of the kept part, spelled() shows "220 " and 36
        // letters as text, "220 " and 56 letters as reason.
        reply("a line longer than any reply", "220 " + QByteArray(100000, 'a') + "\r\n221 bye\r\n",
              {"220|220 " + QString(36, 'a') + "|8192|220 " + QString(56, 'a'), "221|221 bye|7|221 bye"});
        reply("a banner of 40 lines", "220-Welcome\r\n" + repeated("220-more\r\n", 38) + "220 ready\r\n",
              {"220|220 ready|9|220 Welcome; ready"});
        // The closing "220 " line never comes. After 1500 lines the reader must have given up
        // instead of collecting further.
        reply("a reply without end", "220-start\r\n" + repeated(" more\r\n", 1500), {"overflow"});
        // Lines that are not replies count towards the limit as well; otherwise a server could
        // keep the client reading for ever without sending a code.
        reply("lines without a code, endless", repeated("junk\r\n", 1500), {"overflow"});

        // The parser's name goes into the row name because descriptions such as "usual" and
        // "empty" occur for more than one parser. A result of -1 means the reply was refused.
        auto port = [](const char* parser, const char* name, const QByteArray& in, int out) {
            QTest::newRow(qPrintable(QString("%1: %2").arg(parser, name))) << parser << in << QString::number(out);
        };
        port("epsv", "usual", "229 Entering Extended Passive Mode (|||6446|)", 6446);
        // The delimiter is whatever character follows the bracket, as long as the same one is used
        // throughout; the mixed row below is refused.
        port("epsv", "other delimiter", "229 (!!!21!)", 21);
        port("epsv", "leading zeros", "229 (|||00080|)", 80);
        // This number does not fit in 32 bits. It has to be refused, not wrapped into something
        // that looks like a port.
        port("epsv", "huge port", "229 (|||99999999999|)", -1);
        port("epsv", "beyond 65535", "229 (|||65536|)", -1);
        port("epsv", "port 0", "229 (|||0|)", -1);
        port("epsv", "negative", "229 (|||-1|)", -1);
        // The usual C number conversions skip leading spaces, so the digits have to be checked
        // separately for this row to be refused.
        port("epsv", "a space", "229 (||| 80|)", -1);
        port("epsv", "no port", "229 (||||)", -1);
        // In this row and the next two the text stops at different points inside the brackets, and
        // the parser must notice the end before it looks at the next character.
        port("epsv", "no end", "229 (|||6446", -1);
        port("epsv", "cut short", "229 (||", -1);
        port("epsv", "bracket last", "229 (", -1);
        port("epsv", "mixed delimiters", "229 (|!|80|)", -1);
        port("epsv", "empty", "", -1);
        // The port is the fifth number times 256 plus the sixth: 25 * 256 + 26 = 6426.
        port("pasv", "usual", "227 Entering Passive Mode (127,0,0,1,25,26)", 6426);
        port("pasv", "no brackets", "227 =127,0,0,1,4,1", 1025);
        port("pasv", "byte beyond 255", "227 (127,0,0,1,256,1)", -1);
        port("pasv", "huge number", "227 (1,2,3,4,99999999999999999999,1)", -1);
        // The value 5 would be in range, but a number of four digits is refused. The extended form
        // above does accept leading zeros.
        port("pasv", "four digits", "227 (1,2,3,4,0005,1)", -1);
        port("pasv", "five numbers", "227 (1,2,3,4,5)", -1);
        port("pasv", "cut after a comma", "227 (1,2,3,4,5,", -1);
        port("pasv", "port 0", "227 (127,0,0,1,0,0)", -1);
        port("pasv", "code alone", "227", -1);
        port("pasv", "empty", "", -1);

        auto number = [](const char* parser, const char* name, const QByteArray& in, qint64 out) {
            QTest::newRow(qPrintable(QString("%1: %2").arg(parser, name))) << parser << in << QString::number(out);
        };
        number("size", "usual", "213 88962", 88962);
        number("size", "text after it", "213 88962 bytes", 88962);
        // Eighteen nines fit in a signed 64-bit integer. The nineteen in the next row exceed its
        // largest value, 9223372036854775807, and are refused.
        number("size", "18 digits", "213 999999999999999999", 999999999999999999LL);
        number("size", "19 digits", "213 9999999999999999999", -1);
        number("size", "no number", "213 ", -1);
        number("size", "code alone", "213", -1);
        number("size", "negative", "213 -5", -1);
        // The number is well formed, but the code is not 213, so it is no size.
        number("size", "a refusal", "550 88962", -1);
        number("size", "empty", "", -1);
        // The fourteen digits are read as UTC: 2026-12-16 07:00:00 is 1797404400 seconds after the
        // start of 1970. A result that followed the machine's time zone would fail here.
        number("mdtm", "usual", "213 20261216070000", 1797404400);
        number("mdtm", "with a fraction", "213 20261216070000.123", 1797404400);
        number("mdtm", "3 bytes", "213", -1);
        number("mdtm", "a digit short", "213 2026121607000", -1);
        number("mdtm", "a digit more", "213 202612160700001", -1);
        number("mdtm", "month 13", "213 20261316070000", -1);
        // The length is right, but no month, day or hour has such a value, so counting digits is
        // not enough.
        number("mdtm", "all nines", "213 99999999999999", -1);
        number("mdtm", "letters", "213 2026121607000x", -1);
        number("mdtm", "empty", "", -1);

        // The wanted file name travels in the parser column behind "listedSize:", which spares the
        // other rows a fourth column.
        auto listing = [](const char* name, const QByteArray& in, const QString& file, qint64 out) {
            QTest::newRow(qPrintable(QString("listed size: %1").arg(name))) << "listedSize:" + file << in
                                                                           << QString::number(out);
        };
        listing("Unix", "-rw-r--r-- 1 ftp ftp 88962 Dec 16 07:00 cfg.dat\r\n", "cfg.dat", 88962);
        // One column is missing and a year stands where the time usually is, so the size cannot be
        // found by counting a fixed number of fields from the left.
        listing("Unix, no group", "-rw-r--r-- 1 ftp 30000 Dec 16  2025 cfg.dat\r\n", "cfg.dat", 30000);
        listing("Unix, a name with spaces", "-rw-r--r-- 1 ftp ftp 12 Dec 16 07:00 my cfg.dat\r\n", "my cfg.dat", 12);
        // The name must match whole: "x.cfg.dat" ends in the wanted name, but its size 5 must not
        // be returned in place of 7.
        listing("Unix, among others",
                "drwxr-xr-x 2 ftp ftp 4096 Dec 16 07:00 Sub\r\n-rw-r--r-- 1 ftp ftp 5 Dec 16 07:00 x.cfg.dat\r\n"
                "-rw-r--r-- 1 ftp ftp 7 Dec 16 07:00 cfg.dat\r\n",
                "cfg.dat", 7);
        listing("DOS", "12-16-26  07:00AM                88962 cfg.dat\r\n", "cfg.dat", 88962);
        listing("DOS folder", "12-16-26  07:00AM       <DIR>          cfg.dat\r\n", "cfg.dat", -1);
        listing("a folder", "drwxr-xr-x 2 ftp ftp 4096 Dec 16 07:00 cfg.dat\r\n", "cfg.dat", -1);
        // The size on a link's line belongs to the link, so it is not reported as the file's.
        listing("a link", "lrwxrwxrwx 1 ftp ftp 9 Dec 16 07:00 cfg.dat\r\n", "cfg.dat", -1);
        listing("another name", "-rw-r--r-- 1 ftp ftp 88962 Dec 16 07:00 other.dat\r\n", "cfg.dat", -1);
        listing("a huge size", "-rw-r--r-- 1 ftp ftp 99999999999999999999 Dec 16 07:00 cfg.dat\r\n", "cfg.dat", -1);
        listing("too few fields", "-rw-r--r-- 88962 cfg.dat\r\n", "cfg.dat", -1);
        listing("bare names", "cfg.dat\r\n", "cfg.dat", -1);
        listing("the name alone after the permissions", "-rw-r--r-- cfg.dat", "cfg.dat", -1);
        listing("empty lines", "\r\n\r\n\n", "cfg.dat", -1);
        listing("empty", "", "cfg.dat", -1);

        auto names = [](const char* name, const QByteArray& in, const QStringList& out) {
            QTest::newRow(qPrintable(QString("names: %1").arg(name))) << "names" << in << out.join('\n');
        };
        names("empty lines", "\r\n\r\n\n\r", {});
        names("a slash alone", "/\r\n./\r\n", {});
        // Only the part after the last slash is kept, "." and ".." are dropped, and a last line
        // without a line end still counts.
        names("mixed", "a\r\n\r\nPendara/b\r\n.\r\n..\r\nc", {"a", "b", "c"});

        auto quoted = [](const char* name, const QByteArray& in, const QString& out) {
            QTest::newRow(qPrintable(QString("pwd: %1").arg(name))) << "pwd" << in << out;
        };
        quoted("usual", "257 \"/home/robot\" is the current directory", "/home/robot");
        // Two quotes in a row inside the path stand for one quote character and do not close it.
        quoted("a doubled quote", "257 \"/a\"\"b\" here", "/a\"b");
        quoted("a quote alone", "257 \"", "");
        quoted("unclosed", "257 \"/home", "");
        // The last two quotes are read as one quote inside the path, which leaves the path
        // unclosed, so the result is empty.
        quoted("ends in a doubled quote", "257 \"/a\"\"", "");
    }
    void oddReplies()
    {
        QFETCH(QString, parser);
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        const std::string in = input.toStdString();
        if (parser == "reply") {
            // Whole, byte by byte and in pieces that cut lines and line ends apart.
            for (int piece : {int(input.size()) + 1, 1, 2, 7, 4096})
                QCOMPARE(read(input, std::max(piece, 1)).join('\n'), expected);
        } else if (parser == "epsv") {
            QCOMPARE(QString::number(detail::epsvPort(in)), expected);
        } else if (parser == "pasv") {
            QCOMPARE(QString::number(detail::pasvPort(in)), expected);
        } else if (parser == "size") {
            QCOMPARE(QString::number(detail::parseSize(in)), expected);
        } else if (parser == "mdtm") {
            QCOMPARE(QString::number(detail::parseModificationTime(in)), expected);
        } else if (parser.startsWith("listedSize:")) {
            // Eleven is the length of "listedSize:"; what follows is the file name.
            const std::string name = parser.mid(11).toStdString();
            const std::vector<std::string> lines = linesOf(input);
            QCOMPARE(QString::number(detail::listedSize(lines, name)), expected);
            // The same lines must not trip the other listing parsers either.
            (void)detail::matchListing(lines, name);
        } else if (parser == "names") {
            QStringList got;
            for (const std::string& n : detail::parseNameList(in))
                got << QString::fromStdString(n);
            QCOMPARE(got.join('\n'), expected);
        } else if (parser == "pwd") {
            QCOMPARE(QString::fromStdString(detail::quotedPath(in)), expected);
        } else {
            // A misspelt parser name in the table fails here instead of passing without a check.
            QFAIL("unknown parser");
        }
    }
};

// No application object is created, as these tests need no event loop. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestFtpReplies)
#include "tst_ftpreplies.moc"

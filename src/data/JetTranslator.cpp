/*
 * Translates Jet-dialect statements into SQLite text in three steps: it splits the text into
 * tokens, rewrites runs of tokens, and joins the tokens back together. Literals, quoted names and
 * parameters are single tokens, so the rewrites never change their contents. The same tokenizer
 * also lists a statement's ':name' parameters and finds the character spans of the first select
 * list, which the deferred-blob planner uses. Joined tokens reproduce the input exactly, so summed
 * token lengths give positions in the original text.
 */
#include "JetTranslator.h"

#include "TextCollation.h"

#include <QVector>

namespace {

enum class Tok { Space, Word, Number, String, Quoted, Param, Punct };

struct Token {
    Tok type;
    QString text;
};

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// '$' may continue a word or parameter name but cannot start one.
bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Splits the text so that literals, quoted names and parameters are single
// tokens that no rewrite ever looks into.
QVector<Token> tokenize(const QString& s)
{
    QVector<Token> tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            tokens.push_back({Tok::Space, s.mid(start, i - start)});
        } else if (c == u'\'' || c == u'"') {
            ++i;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tokens.push_back({c == u'\'' ? Tok::String : Tok::Quoted, s.mid(start, i - start)});
        } else if (c == u'[') {
            while (i < n && s[i] != u']')
                ++i;
            if (i < n)
                ++i;
            tokens.push_back({Tok::Quoted, s.mid(start, i - start)});
        } else if (c == u':' && i + 1 < n && isWordStart(s[i + 1])) {
            ++i;
            while (i < n && isWordPart(s[i]))
                ++i;
            tokens.push_back({Tok::Param, s.mid(start, i - start)});
        } else if (isWordStart(c)) {
            while (i < n && isWordPart(s[i]))
                ++i;
            tokens.push_back({Tok::Word, s.mid(start, i - start)});
        } else if (c.isDigit()) {
            // Digits and dots are taken together, so 1.5 is one Number token, and so is 1.2.3.
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            tokens.push_back({Tok::Number, s.mid(start, i - start)});
        } else if (c == u'|' && i + 1 < n && s[i + 1] == u'|') {
            i += 2;
            tokens.push_back({Tok::Punct, QStringLiteral("||")});
        } else {
            ++i;
            tokens.push_back({Tok::Punct, QString(c)});
        }
    }
    return tokens;
}

bool isWord(const Token& t, const char* word)
{
    return t.type == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token& t, const char* p)
{
    return t.type == Tok::Punct && t.text == QLatin1String(p);
}

qsizetype nextSignificant(const QVector<Token>& tokens, qsizetype i)
{
    while (i < tokens.size() && tokens[i].type == Tok::Space)
        ++i;
    return i;
}

// "delete * from" -> "delete from"
void dropDeleteStar(QVector<Token>& tokens)
{
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens[i], "delete"))
            continue;
        // The star and the space after it are removed, and the space before it is kept, so "delete
        // * from t" becomes "delete from t".
        const qsizetype star = nextSignificant(tokens, i + 1);
        if (star < tokens.size() && isPunct(tokens[star], "*")) {
            const qsizetype from = nextSignificant(tokens, star + 1);
            if (from < tokens.size() && isWord(tokens[from], "from"))
                tokens.remove(star, from - star);
        }
    }
}

// Jet's '+' on texts is concatenation, and like '||' gives null for a null operand.
void plusToConcat(QVector<Token>& tokens)
{
    // Only Punct tokens are rewritten, so a '+' inside a literal or a quoted name stays as it is.
    for (Token& t : tokens)
        if (isPunct(t, "+"))
            t.text = QStringLiteral("||");
}

// "select top N ..." -> "select ... limit N"
void topToLimit(QVector<Token>& tokens)
{
    // Only the first select is examined, and the function stops if no "top N" follows it. Example:
    // "select top 5 * from t order by x;" becomes "select * from t order by x limit 5;".
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens[i], "select"))
            continue;
        const qsizetype top = nextSignificant(tokens, i + 1);
        if (top >= tokens.size() || !isWord(tokens[top], "top"))
            return;
        const qsizetype number = nextSignificant(tokens, top + 1);
        if (number >= tokens.size() || tokens[number].type != Tok::Number)
            return;
        const QString count = tokens[number].text;
        const qsizetype after = nextSignificant(tokens, number + 1);
        tokens.remove(top, after - top);

        // The limit goes before trailing spaces and semicolons, so the terminator stays last.
        qsizetype end = tokens.size();
        while (end > 0 && (tokens[end - 1].type == Tok::Space || isPunct(tokens[end - 1], ";")))
            --end;
        tokens.insert(end, {Tok::Word, QStringLiteral(" limit ") + count});
        return;
    }
}

bool isClauseEnd(const Token& t)
{
    // A ';' or any of these words ends a GROUP BY or ORDER BY list.
    static const char* const words[] = {"having", "order", "group", "limit", "union", "where", "from"};
    for (const char* w : words)
        if (isWord(t, w))
            return true;
    return isPunct(t, ";");
}

// A plain column (a, t.a, [a]) or a number keeps its own collation.
bool isPlainTerm(const QVector<Token>& tokens, qsizetype begin, qsizetype end)
{
    QVector<const Token*> sig;
    for (qsizetype i = begin; i < end; ++i)
        if (tokens[i].type != Tok::Space)
            sig.push_back(&tokens[i]);
    // One significant token (a, [a], 3), or three in the form x.y, counts as plain; anything else,
    // such as a || b, is an expression.
    if (sig.size() == 1)
        return sig[0]->type == Tok::Word || sig[0]->type == Tok::Quoted || sig[0]->type == Tok::Number;
    if (sig.size() == 3)
        return (sig[0]->type == Tok::Word || sig[0]->type == Tok::Quoted) && isPunct(*sig[1], ".") &&
               (sig[2]->type == Tok::Word || sig[2]->type == Tok::Quoted);
    return false;
}

void collateTerm(QVector<Token>& tokens, qsizetype begin, qsizetype& end)
{
    // The term's own end, before a trailing asc/desc.
    qsizetype exprEnd = end;
    // Trailing spaces and an asc or desc are stepped over, so the collation goes inside the term:
    // "a || b desc" becomes "a || b COLLATE <text collation> desc".
    while (exprEnd > begin && tokens[exprEnd - 1].type == Tok::Space)
        --exprEnd;
    if (exprEnd > begin && (isWord(tokens[exprEnd - 1], "asc") || isWord(tokens[exprEnd - 1], "desc"))) {
        --exprEnd;
        while (exprEnd > begin && tokens[exprEnd - 1].type == Tok::Space)
            --exprEnd;
    }
    if (exprEnd <= begin || isPlainTerm(tokens, begin, exprEnd))
        return;
    // A term that already names a collation is left alone.
    for (qsizetype i = begin; i < exprEnd; ++i)
        if (isWord(tokens[i], "collate"))
            return;
    tokens.insert(exprEnd, {Tok::Word, QStringLiteral(" COLLATE ") + QLatin1String(kTextCollation)});
    // end moves past the inserted token, so the caller's index still points at the same
    // terminator.
    ++end;
}

// GROUP BY and ORDER BY terms that are expressions get the text collation:
// SQLite gives an expression no collation and would group by exact bytes.
void collateExpressionTerms(QVector<Token>& tokens)
{
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens[i], "group") && !isWord(tokens[i], "order"))
            continue;
        const qsizetype by = nextSignificant(tokens, i + 1);
        if (by >= tokens.size() || !isWord(tokens[by], "by"))
            continue;
        qsizetype termBegin = by + 1;
        int depth = 0;
        qsizetype j = termBegin;
        // j runs up to tokens.size() inclusive, so a list that reaches the end of the text still
        // has its last term collated.
        for (; j <= tokens.size(); ++j) {
            const bool atEnd = j == tokens.size();
            if (!atEnd) {
                const Token& t = tokens[j];
                // Commas and clause words inside parentheses belong to a nested expression, so
                // depth tracking skips them.
                if (isPunct(t, "(")) {
                    ++depth;
                    continue;
                }
                if (isPunct(t, ")") && depth > 0) {
                    --depth;
                    continue;
                }
                if (depth > 0)
                    continue;
                const bool separator = isPunct(t, ",");
                // At depth zero a comma ends one term, while a ')' closing an enclosing subquery,
                // a clause word or a ';' ends the whole list.
                if (!separator && !isPunct(t, ")") && !isClauseEnd(t))
                    continue;
                collateTerm(tokens, termBegin, j);
                if (separator) {
                    termBegin = j + 1;
                    continue;
                }
                break;
            }
            collateTerm(tokens, termBegin, j);
            break;
        }
        // Scanning resumes after the list, so a later GROUP BY or ORDER BY in the same text is
        // handled too.
        i = j;
    }
}

} // namespace

QString translateJetSql(const QString& jetSql)
{
    // Order matters. topToLimit runs after the collation step because its " limit N" token is not
    // a clause end, and a last ORDER BY term would otherwise be collated after it. plusToConcat
    // runs before the collation step, so collated expressions already use '||'.
    QVector<Token> tokens = tokenize(jetSql);
    dropDeleteStar(tokens);
    plusToConcat(tokens);
    collateExpressionTerms(tokens);
    topToLimit(tokens);
    QString out;
    out.reserve(jetSql.size() + 32);
    for (const Token& t : tokens)
        out += t.text;
    return out;
}

QStringList jetParameterNames(const QString& sql)
{
    // Names are returned without the colon, once each, in order of first appearance and compared
    // without case, so ":a = :A or :b" gives a, b.
    QStringList names;
    for (const Token& t : tokenize(sql)) {
        if (t.type != Tok::Param)
            continue;
        const QString name = t.text.mid(1);
        if (!names.contains(name, Qt::CaseInsensitive))
            names.push_back(name);
    }
    return names;
}

bool selectListTerms(const QString& sql, QVector<SqlSpan>* terms)
{
    terms->clear();
    const QVector<Token> tokens = tokenize(sql);
    // offset adds up token lengths; since the tokens cover the text exactly, the spans are
    // positions in sql itself.
    qsizetype offset = 0;
    int depth = 0;
    bool inList = false;
    qsizetype termBegin = -1;
    QVector<const Token*> sig; // significant tokens of the current term
    auto finish = [&](qsizetype end) {
        // A term is a star when its only token is '*' or it reads x.*.
        const bool star = (sig.size() == 1 && isPunct(*sig[0], "*")) ||
                          (sig.size() == 3 && isPunct(*sig[1], ".") && isPunct(*sig[2], "*"));
        terms->push_back(SqlSpan{termBegin, end, star});
        sig.clear();
    };
    for (const Token& t : tokens) {
        const qsizetype begin = offset;
        offset += t.text.size();
        // Text before the first select is skipped. A term starts right after the keyword or a
        // comma, so each span includes the spaces around the term.
        if (!inList) {
            if (isWord(t, "select")) {
                inList = true;
                termBegin = offset;
            }
            continue;
        }
        if (depth == 0) {
            if (isPunct(t, ",")) {
                finish(begin);
                termBegin = offset;
                continue;
            }
            // A "from" at depth zero ends the list; a comma or "from" inside parentheses, such as
            // in a subquery term, does not.
            if (isWord(t, "from")) {
                finish(begin);
                return true;
            }
            if (sig.isEmpty() && terms->isEmpty() && (isWord(t, "distinct") || isWord(t, "all")))
                return false; // rewriting a distinct list would change its rows
        }
        if (isPunct(t, "("))
            ++depth;
        else if (isPunct(t, ")") && --depth < 0)
            return false;
        if (t.type != Tok::Space)
            sig.push_back(&t);
    }
    // Reaching the end of the text without a "from" at depth zero gives no usable list.
    return false;
}

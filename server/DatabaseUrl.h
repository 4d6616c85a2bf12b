#pragma once
// Where the service keeps its data: a SQLite file path (the embedded default) or a PostgreSQL server
// named as postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME[?libpq-option=value&...].

#include <QString>

#include <optional>

struct DatabaseLocation {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString file; // SQLite
    QString host; // PostgreSQL
    int port = 5432;
    QString user;
    QString password; // empty: libpq finds it (PGPASSWORD, ~/.pgpass, PGPASSFILE)
    QString database;
    QString connectOptions; // the URL's query items as libpq "key=value;key=value"

    // What a log line or an error message may show: the password left out.
    QString displayName() const;
};

// Reads --db's value. A postgresql:// (or postgres://) URL that lacks a user, host or database name is
// an error (nullopt, with the reason in error); anything else names a SQLite file.
std::optional<DatabaseLocation> ParseDatabaseLocation(const QString &text, QString &error);

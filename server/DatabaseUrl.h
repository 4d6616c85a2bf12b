#pragma once
// Where the service keeps its data: a SQLite file path (the embedded default) or a PostgreSQL server
// named as postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME[?libpq-option=value&...].

#include <QString>

#include <optional>

struct DatabaseLocation {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString file;        // SQLite
    QString host;        // PostgreSQL
    QString hostAddress; // the "hostaddr" option: the address connected to instead of looking up host
    int port = 5432;
    QString user;
    QString password; // empty: libpq finds it (PGPASSWORD, ~/.pgpass, PGPASSFILE)
    QString database;
    // The URL's other query items for the driver: "key='value';key='value'", each value quoted as
    // libpq's keyword/value syntax wants it (the driver turns ';' into spaces).
    QString connectOptions;

    // What a log line or an error message may show: the password left out.
    QString displayName() const;
};

// Reads --db's value. A postgresql:// (or postgres://) URL that lacks a user, host or database name is
// an error (nullopt, with the reason in error); anything else names a SQLite file. The query options
// host, hostaddr, port, user, dbname and password set those parts, as libpq would take them.
std::optional<DatabaseLocation> ParseDatabaseLocation(const QString &text, QString &error);

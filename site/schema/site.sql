-- The site's own tables: accounts and their web databases. Only the site user reads them;
-- no account's MariaDB user has any right here.
CREATE DATABASE IF NOT EXISTS corvane_site CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;

CREATE TABLE IF NOT EXISTS corvane_site.accounts (
  name VARCHAR(24) CHARACTER SET ascii COLLATE ascii_bin NOT NULL PRIMARY KEY,
  name_key VARCHAR(24) CHARACTER SET ascii COLLATE ascii_bin NOT NULL UNIQUE,
  password_hash VARCHAR(255) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  check_repeat INT NOT NULL DEFAULT 0
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS corvane_site.web_databases (
  account VARCHAR(24) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  code INT NOT NULL,
  name VARCHAR(64) CHARACTER SET latin1 NOT NULL,
  model VARCHAR(64) CHARACTER SET latin1 NULL,
  PRIMARY KEY (account, code),
  FOREIGN KEY (account) REFERENCES corvane_site.accounts (name) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE = InnoDB;

-- Logins verified lately, so that a client's stream of requests does not pay for a
-- password hash check each time. The token is a keyed hash (the site's secret) of the
-- account, its stored password hash and the password sent: it holds no password, and a
-- changed password (a new stored hash) matches no earlier token.
CREATE TABLE IF NOT EXISTS corvane_site.verified_logins (
  token BINARY(32) NOT NULL PRIMARY KEY,
  account VARCHAR(24) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  expires DATETIME NOT NULL,
  KEY (account),
  KEY (expires)
) ENGINE = InnoDB;

-- Named uploads put in place in the last weeks (the part that completed each): a part sent
-- again because its answer was lost or late is answered with the time it was given, rather
-- than putting the file in place a second time, over what another upload may have put there
-- since. `file` is the SHA-256 of the file's path on the site's disk.
CREATE TABLE IF NOT EXISTS corvane_site.placed_uploads (
  account VARCHAR(24) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  upload VARCHAR(64) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
  file BINARY(32) NOT NULL,
  length BIGINT NOT NULL,
  placed BIGINT NOT NULL,
  expires DATETIME NOT NULL,
  PRIMARY KEY (account, upload),
  KEY (expires)
) ENGINE = InnoDB;

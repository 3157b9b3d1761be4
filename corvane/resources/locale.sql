-- Locale.mdb: the configuration database a fresh installation starts from.
--
-- Written in Jet's type words (text(n), memo, byte, short, long, single, bit, datetime);
-- the Jet layer turns each CREATE TABLE into its SQLite form. One statement per ";".
-- Name and key columns compare without regard to letter case, as Jet does. Key columns are
-- NOT NULL because a Jet primary key never holds Null. Yes/No columns start as 0 (False).
-- The translation rows are not here: the template builder loads them from translations.tsv.

-- Web login: the address, account and scrambled password rows that the login fills in.
CREATE TABLE [PRG_Parametri] (
    [ID_Proprietà] text(15) NOT NULL COLLATE NOCASE,
    [Valore] memo,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Proprietà])
);

-- Every caption and message in Italian and English.
CREATE TABLE [TranslateStrings] (
    [NameForm] text(40) NOT NULL COLLATE NOCASE,
    [ObjName] text(40) NOT NULL COLLATE NOCASE,
    [ChildO] text(40) NOT NULL COLLATE NOCASE,
    [Lang] text(20) NOT NULL COLLATE NOCASE,
    [Capt] memo,
    [Noi] short DEFAULT 0,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([NameForm], [ObjName], [ChildO], [Lang])
);

CREATE TABLE [PRG_Gruppi] (
    [ID_Gruppo] text(15) NOT NULL COLLATE NOCASE,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Gruppo])
);

-- A group's rename and deletion reach its data sources through the foreign key.
CREATE TABLE [PRG_Fonti] (
    [ID_Fonte] text(15) NOT NULL COLLATE NOCASE,
    [COD_Gruppo] text(15) COLLATE NOCASE,
    [Stringa] memo,
    [Utente] text(25),
    [Pass] text(25),
    [IsGeneric] byte,
    [dLeft] text(1),
    [dRight] text(1),
    [con_Type] text(50),
    [dDate] text(1),
    [dString] text(1),
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Fonte]),
    CONSTRAINT [PRG_GruppiPRG_Fonti] FOREIGN KEY ([COD_Gruppo])
        REFERENCES [PRG_Gruppi] ([ID_Gruppo]) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE [PRG_Specifiche] (
    [ID_Oggetto] text(55) NOT NULL DEFAULT '' COLLATE NOCASE,
    [ID_Oggettoa] text(55) NOT NULL DEFAULT '' COLLATE NOCASE,
    [COD_Fonte] text(15) COLLATE NOCASE,
    [StringaSql] memo,
    [MaxRighe] long,
    [Priorità] long,
    [TypeS] bit DEFAULT 0,
    [LastDate] datetime,
    [GroupNr] text(50) COLLATE NOCASE,
    [WriteBack] short,
    [SyncDatabase] short,
    [IsTxtSync] byte,
    [IsZIDuru] byte,
    [ContactSerie] text(255),
    [TipoSerie] text(255),
    [Id_OggettoParent] text(55) DEFAULT '' COLLATE NOCASE,
    [LinkFieldsParent] text(255),
    [SoloR] byte DEFAULT 0,
    [GeneralFlag] byte NOT NULL DEFAULT 0,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Oggetto])
);
CREATE INDEX [PRG_Specifiche.ID_Oggetto] ON [PRG_Specifiche] ([ID_Oggetto]);

-- Column map and source choice of a web-product database sync.
CREATE TABLE [PRG_As] (
    [ID_Oggetto] text(55) NOT NULL DEFAULT '' COLLATE NOCASE,
    [WebCol] text(100) NOT NULL COLLATE NOCASE,
    [LocCol] text(100) COLLATE NOCASE,
    [WebType] text(50),
    [LocType] text(50),
    [WebSize] text(50),
    [LocSize] text(50),
    [IsPk] byte,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Oggetto], [WebCol])
);

CREATE TABLE [PRG_As_Q] (
    [ID_Oggetto] text(55) NOT NULL DEFAULT '' COLLATE NOCASE,
    [StringaZK] memo,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Oggetto])
);

-- Default values of a sync's local fields; an empty DefValue means "no default".
CREATE TABLE [PRG_SoloPrelievo] (
    [ID_Oggetto] text(55) NOT NULL DEFAULT '' COLLATE NOCASE,
    [CampoDest] text(100) NOT NULL COLLATE NOCASE,
    [DefValue] text(200) NOT NULL,
    CONSTRAINT [PRIMARIA] PRIMARY KEY ([ID_Oggetto], [CampoDest])
);

-- The syncs whose write-back waits until their user saves their default values again (the
-- default values were lost and made anew, empty).
CREATE TABLE [PRG_SoloPrelievoDaRivedere] (
    [ID_Oggetto] text(55) NOT NULL COLLATE NOCASE,
    CONSTRAINT [PRIMARIA] PRIMARY KEY ([ID_Oggetto])
);

-- Text-file layouts: one settings row per sync, one row per column of its file.
CREATE TABLE [PRG_TxtSpecification] (
    [ID_Oggetto] text(55) NOT NULL DEFAULT '' COLLATE NOCASE,
    [TxtPath] text(255) NOT NULL CHECK ([TxtPath] <> ''),
    [TxtHeader] byte DEFAULT 0,
    [TxtDecimal] text(1) NOT NULL DEFAULT '.',
    [TxtFormat] text(15) DEFAULT 'TabDelimited',
    [IsForEBus] byte DEFAULT 0,
    [TxtDate] text(30) DEFAULT 'yyyy-mm-dd',
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Oggetto])
);
CREATE INDEX [PRG_TxtSpecification.ID_Oggetto] ON [PRG_TxtSpecification] ([ID_Oggetto]);

CREATE TABLE [PRG_TxtCampi] (
    [ID_Oggetto] text(55) NOT NULL DEFAULT '' COLLATE NOCASE,
    [tColName] text(30) NOT NULL COLLATE NOCASE,
    [tColType] text(20),
    [tColSize] byte DEFAULT 0,
    [tStart] single DEFAULT 0,
    [tEnd] single DEFAULT 0,
    [tCrtOrder] short DEFAULT 0,
    [Pk] byte DEFAULT 0,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Oggetto], [tColName])
);
CREATE INDEX [PRG_TxtCampi.ID_Oggetto] ON [PRG_TxtCampi] ([ID_Oggetto]);

-- Programs run before and after a sync; an empty command line is stored as Null.
CREATE TABLE [PRG_Eseguibile] (
    [ID_Oggetto] text(55) NOT NULL DEFAULT '' COLLATE NOCASE,
    [Eseg] text(255),
    [DopoEseg] text(255),
    [WaitTo] byte DEFAULT 0,
    [Option1] text(100),
    CONSTRAINT [PRIMARIA] PRIMARY KEY ([ID_Oggetto])
);

-- Per-sync options. ID_Oggetto and DateType come first: the options window fills the table
-- from a SELECT of exactly those two values.
CREATE TABLE [Prg_MainOptions] (
    [ID_Oggetto] text(55) NOT NULL DEFAULT '' COLLATE NOCASE,
    [DateType] text(30),
    [Option1] text(30),
    [Option2] text(30),
    CONSTRAINT [PRIMARIA] PRIMARY KEY ([ID_Oggetto])
);

-- Folder syncs: two of them never share a name or a local directory. Local directories
-- compare exactly: on Linux /x/Docs and /x/docs are two folders.
CREATE TABLE [PRG_Cartelli] (
    [name] text(50) NOT NULL COLLATE NOCASE,
    [path] text(255),
    [web_path] text(255) COLLATE NOCASE,
    [priority] bit DEFAULT 0,
    [LastDate] datetime,
    [WebFolder] text(255),
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([name])
);
CREATE UNIQUE INDEX [PRG_Cartelli.name] ON [PRG_Cartelli] ([name]);
CREATE UNIQUE INDEX [PRG_Cartelli.path] ON [PRG_Cartelli] ([path]);
CREATE INDEX [PRG_Cartelli.web_path] ON [PRG_Cartelli] ([web_path]);

CREATE TABLE [Prg_ExcludeFolders] (
    [NomeCartella] text(50) NOT NULL COLLATE NOCASE,
    [NomeSubFolder] text(100) NOT NULL COLLATE NOCASE,
    CONSTRAINT [PRIMARIA] PRIMARY KEY ([NomeCartella], [NomeSubFolder])
);

-- The files a folder-sync run is sending and has not yet recorded as sent: the copy's size,
-- time and content hash, to tell it from a change made on the web after a stopped run; for a
-- file sent in parts, the hashes of its beginnings up to each part ("offset:hash;..."), to
-- tell the parts a site writes in place.
CREATE TABLE [PRG_CartelliInvii] (
    [NomeCartella] text(50) NOT NULL COLLATE NOCASE,
    [fname] text(255) NOT NULL COLLATE NOCASE,
    [fsize] long NOT NULL,
    [last_modif] long NOT NULL,
    [hash] text(64) NOT NULL,
    [parti] memo,
    CONSTRAINT [PRIMARIA] PRIMARY KEY ([NomeCartella], [fname])
);

-- The web files a folder-sync run took and has not yet recorded as taken: the web time each
-- was taken at; the copy's size, time (seconds since 1970 UTC) and content hash; the local
-- file's time before it; for a copy written into a file renamed here, that file's name. They
-- tell, after a stopped run, whether the copy reached the local file and whether the web
-- changed since.
CREATE TABLE [PRG_CartelliRicevuti] (
    [NomeCartella] text(50) NOT NULL COLLATE NOCASE,
    [fname] text(255) NOT NULL COLLATE NOCASE,
    [web_modif] long NOT NULL,
    [fsize] long NOT NULL,
    [local_modif] long NOT NULL,
    [hash] text(64) NOT NULL,
    [prior_modif] long,
    [local_name] text(255),
    CONSTRAINT [PRIMARIA] PRIMARY KEY ([NomeCartella], [fname])
);

-- The files a folder-sync run's let-through counted as deleted and no run has carried out yet:
-- the side that lost each ("L" local, "W" web), its name and the version counted there. A
-- later edit of the other side is then no deletion anyone let through, however the run was
-- stopped.
CREATE TABLE [PRG_CartelliLasciate] (
    [NomeCartella] text(50) NOT NULL COLLATE NOCASE,
    [lato] text(1) NOT NULL,
    [fname] text(255) NOT NULL COLLATE NOCASE,
    [last_modif] long NOT NULL,
    [fsize] long,
    CONSTRAINT [PRIMARIA] PRIMARY KEY ([NomeCartella], [lato], [fname])
);

-- The schedule, shared with the companion scheduler program. Column order matters: the
-- custom-group copies are inserted from a SELECT in this order.
CREATE TABLE [Scheduler] (
    [Id] long NOT NULL,
    [Sync] text(50) COLLATE NOCASE,
    [SWay] text(1) COLLATE NOCASE,
    [STime] single,
    [SType] text(25) COLLATE NOCASE,
    [STime2] single,
    [SMonthsDays] text(50),
    [IsInExec] bit DEFAULT 0,
    [NextTime] single,
    [NextDate] datetime,
    [Prior] short,
    [FatherId] long,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([Id])
);
CREATE INDEX [Scheduler.Id] ON [Scheduler] ([Id]);
CREATE INDEX [Scheduler.Sync] ON [Scheduler] ([Sync]);

CREATE TABLE [PRG_Mail] (
    [fSMTPServer] text(100),
    [fPort] text(10) DEFAULT '25',
    [fTo] text(100),
    [fFrom] text(100),
    [fFromName] text(50),
    [fSubject] text(200),
    [fMessage] memo,
    [fCorvane] byte DEFAULT 0,
    [fScheduler] byte DEFAULT 0,
    [fServer] byte DEFAULT 0
);

-- SQL Server store of the sync tables; a row with a server name means the store is in use.
CREATE TABLE [PRG_SQL] (
    [prg_Server] text(100),
    [prg_user] text(250),
    [prg_Pass] text(250),
    [prg_Catalog] text(250),
    [prg_Folder] text(255) NOT NULL DEFAULT '',
    [prg_SharedFolder] text(255),
    [prg_PathFolder] text(255)
);

-- Run slots of the unattended runs, one row per slot in use.
CREATE TABLE [PRG_CommandID] (
    [CommId] long NOT NULL DEFAULT 0
);

-- Old key description tables, kept for the upgrade of older configuration databases.
CREATE TABLE [PRG_Chiavi] (
    [ID_Indice] text(15) NOT NULL COLLATE NOCASE,
    [COD_Oggetto] text(25) NOT NULL COLLATE NOCASE,
    [Primario] bit DEFAULT 0,
    [Univoco] bit DEFAULT 0,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Indice], [COD_Oggetto])
);

CREATE TABLE [PRG_Campi] (
    [ID_Campo] text(250) NOT NULL COLLATE NOCASE,
    [COD_Indice] text(15) NOT NULL COLLATE NOCASE,
    [COD_Oggetto] text(25) NOT NULL COLLATE NOCASE,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Campo], [COD_Indice], [COD_Oggetto]),
    CONSTRAINT [PRG_ChiaviPRG_Campi] FOREIGN KEY ([COD_Indice], [COD_Oggetto])
        REFERENCES [PRG_Chiavi] ([ID_Indice], [COD_Oggetto]) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE [PRG_Log] (
    [ID_Log] long NOT NULL,
    [COD_Oggetto] text(15) COLLATE NOCASE,
    [Data] datetime,
    [Messaggio] text(250),
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Log])
);

-- The login fills these in; until then the program starts without a web address.
INSERT INTO [PRG_Parametri] ([ID_Proprietà], [Valore]) VALUES ('ConRem', NULL);
INSERT INTO [PRG_Parametri] ([ID_Proprietà], [Valore]) VALUES ('Conto', NULL);
INSERT INTO [PRG_Parametri] ([ID_Proprietà], [Valore]) VALUES ('Pass', NULL);

-- SyncDB.mdb: profiles, stored connections and field mappings of the normal syncs.
--
-- Written in Jet's type words; the Jet layer turns each CREATE TABLE into its SQLite form.
-- One statement per ";". Name and key columns compare without regard to letter case.
-- gen_Import and gen_Delete of App_GeneralData are not here: the start-up adds them to every
-- database that lacks them, a fresh one included.

CREATE TABLE [App_Connections] (
    [con_Id] long NOT NULL,
    [con_Name] text(100) COLLATE NOCASE,
    [con_ConnectionString] text(250),
    [con_User] text(250),
    [con_Pass] text(250),
    [con_ServerName] text(100),
    [con_DatabaseName] text(100),
    [con_LSeparator] text(1),
    [con_RSeparator] text(1),
    [con_Type] text(50),
    [con_SepString] text(1) DEFAULT '''',
    [con_SepDate] text(1) DEFAULT '#',
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([con_Id])
);
CREATE INDEX [App_Connections.App_Id] ON [App_Connections] ([con_Id]);

CREATE TABLE [App_DefaultValues] (
    [def_Id] long NOT NULL,
    [def_IdConn] long NOT NULL,
    [def_FldName] text(200) NOT NULL COLLATE NOCASE,
    [def_TableName] text(200) NOT NULL COLLATE NOCASE,
    [def_Value] text(250),
    [def_Type] text(50),
    [def_ToDest] text(1),
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([def_Id], [def_IdConn], [def_FldName], [def_TableName])
);
CREATE INDEX [App_DefaultValues.def_Id] ON [App_DefaultValues] ([def_Id]);

CREATE TABLE [App_Fields] (
    [fie_IdFather] long NOT NULL,
    [fie_ConId] long,
    [fie_ConIdDest] long,
    [fie_FldName] text(200) COLLATE NOCASE,
    [fie_FldNameDest] text(200) NOT NULL COLLATE NOCASE,
    [fie_Table] text(200) COLLATE NOCASE,
    [fie_TableDest] text(200) COLLATE NOCASE,
    [fie_FldType] text(50),
    [fie_FldTypeDest] text(50),
    [fie_FldSize] text(50),
    [fie_FldSizeDest] text(50),
    [fie_IdTransf] long,
    [fie_IdTransfDest] long,
    [fie_GenericType] text(50),
    [fie_GenericTypeDest] text(50),
    [fie_PK] byte,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([fie_IdFather], [fie_FldNameDest])
);
CREATE INDEX [App_Fields.fie_Id] ON [App_Fields] ([fie_ConId]);

CREATE TABLE [App_GeneralData] (
    [gen_Id] decimal(18,0) NOT NULL,
    [gen_ProfileName] text(150) COLLATE NOCASE,
    [gen_IdConnSource] long,
    [gen_IdConnDestination] long,
    [gen_Type] byte,
    [gen_Priority] byte,
    [gen_OneMany] byte,
    [gen_Select] memo,
    [gen_LastDate] datetime,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([gen_Id])
);
CREATE INDEX [App_GeneralData.Id] ON [App_GeneralData] ([gen_Id]);

-- Templates of the general transformation scripts; the program only reads them.
CREATE TABLE [App_GenTransformations] (
    [tra_Id] long NOT NULL,
    [tra_Name] text(200) COLLATE NOCASE,
    [tra_Script] memo,
    [tra_TypeSource] text(50),
    [tra_TypeDest] text(50),
    [tra_PublicVar] text(255),
    [tra_OnlyForReplica] byte,
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([tra_Id])
);
CREATE INDEX [App_GenTransformations.tra_Id] ON [App_GenTransformations] ([tra_Id]);

CREATE TABLE [App_TablesRelation] (
    [rel_IdFather] long NOT NULL,
    [rel_NrCrt] short NOT NULL,
    [rel_TablesRelationSource] text(250),
    [rel_TablesRelationDest] text(250),
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([rel_IdFather], [rel_NrCrt])
);

CREATE TABLE [App_Transformations] (
    [tra_Profile] long NOT NULL,
    [tra_Id] long NOT NULL,
    [tra_Table] text(100) COLLATE NOCASE,
    [tra_FieldName] text(100) COLLATE NOCASE,
    [tra_ScriptSource] memo,
    [tra_ForDest] byte,
    [tra_Type] text(50),
    [tra_SourceBecame] text(50),
    [tra_DestBecame] text(50),
    [tra_ScriptFunction] text(100),
    [tra_Using] byte,
    [tra_GeneralFunction] text(200),
    CONSTRAINT [PrimaryKey] PRIMARY KEY ([tra_Profile], [tra_Id])
);
CREATE INDEX [App_Transformations.tra_Id] ON [App_Transformations] ([tra_Id]);

-- The four general scripts. "??source??" and "??destination??" stand for the field names;
-- the six lines of each body are joined by CR LF, with none after the last.
INSERT INTO [App_GenTransformations]
    ([tra_Id], [tra_Name], [tra_Script], [tra_TypeSource], [tra_TypeDest], [tra_PublicVar],
     [tra_OnlyForReplica])
VALUES (1, 'Numeric to string',
    '    if IsNull(DTSSource("??source??")) then' || char(13, 10) ||
    '        aa_back??destination?? = Null' || char(13, 10) ||
    '    else' || char(13, 10) ||
    '        aa_back??destination?? = CStr(DTSSource("??source??"))' || char(13, 10) ||
    '    end if' || char(13, 10) ||
    '    DTSDestination("??destination??") =aa_back??destination??',
    NULL, NULL, 'Dim aa_back??destination??', 0);

INSERT INTO [App_GenTransformations]
    ([tra_Id], [tra_Name], [tra_Script], [tra_TypeSource], [tra_TypeDest], [tra_PublicVar],
     [tra_OnlyForReplica])
VALUES (2, 'String to Numeric',
    '    if Not IsNumeric(DTSSource("??source??")) then' || char(13, 10) ||
    '        aa??destination?? = 0' || char(13, 10) ||
    '    else' || char(13, 10) ||
    '        aa??destination?? = CDbl(DTSSource("??source??"))' || char(13, 10) ||
    '    end if' || char(13, 10) ||
    '    DTSDestination("??destination??") = aa??destination??',
    'numeric', NULL, 'Dim aa??destination??', 1);

INSERT INTO [App_GenTransformations]
    ([tra_Id], [tra_Name], [tra_Script], [tra_TypeSource], [tra_TypeDest], [tra_PublicVar],
     [tra_OnlyForReplica])
VALUES (3, 'Date to string',
    '    if IsNull(DTSSource("??source??")) then' || char(13, 10) ||
    '        aa_back??destination?? = Null' || char(13, 10) ||
    '    else' || char(13, 10) ||
    '        aa_back??destination?? = CStr(DTSSource("??source??"))' || char(13, 10) ||
    '    end if' || char(13, 10) ||
    '    DTSDestination("??destination??") =aa_back??destination??',
    NULL, NULL, 'Dim aa_back??destination??', 0);

INSERT INTO [App_GenTransformations]
    ([tra_Id], [tra_Name], [tra_Script], [tra_TypeSource], [tra_TypeDest], [tra_PublicVar],
     [tra_OnlyForReplica])
VALUES (4, 'String to date',
    '    if Not IsDate(DTSSource("??source??")) then' || char(13, 10) ||
    '        aa??destination?? = Null' || char(13, 10) ||
    '    else' || char(13, 10) ||
    '        aa??destination?? = CDate(DTSSource("??source??"))' || char(13, 10) ||
    '    end if' || char(13, 10) ||
    '    DTSDestination("??destination??") = aa??destination??',
    'numeric', NULL, 'Dim aa??destination??', 1);

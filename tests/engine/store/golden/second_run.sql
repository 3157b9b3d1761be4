Drop table [__tmp_tmp_tmp__]
-- next --
select top 1 [Codice], [Giorno], [Nome], [Nota], [Prezzo], [Qta], [SyncStatus] into [__tmp_tmp_tmp__] from [Articoli]
-- next --
delete from [__tmp_tmp_tmp__]
-- next --
Alter table [__tmp_tmp_tmp__] alter column SyncStatus varchar(1) null
-- next --
 Select Syscolumns.name,Syscolumns.IsNullable,Syscolumns.xtype,Syscolumns.length,  Syscolumns.xprec,Syscolumns.xScale,Syscomments.text as DefaultV,  SysIndexKeys.colid as Primara from sysobjects  inner join Syscolumns on sysobjects.id = Syscolumns.id  left join Syscomments on Syscomments.id = Syscolumns.cdefault  left join SysIndexes on sysobjects.parent_obj = SysIndexes.id and SysObjects.name = SysIndexes.name  left join SysIndexKeys on Syscolumns.colid = SysIndexKeys.colid  and SysIndexKeys.id = sysobjects.parent_obj and SysIndexKeys.indid=SysIndexes.indid  where  Sysobjects.name = '__tmp_tmp_tmp__'  order by Syscolumns.name 
-- next --
Update [__tmp_tmp_tmp__] Set SyncStatus = ''
-- next --
Select [Codice] from [__tmp_tmp_tmp__] Group By [Codice] Having Count(*) > 1
-- next --
Alter table [__tmp_tmp_tmp__] ADD CONSTRAINT PRIMARIA___tmp_tmp_tmp__ PRIMARY KEY NONCLUSTERED ([Codice]) ON [PRIMARY]
-- next --
delete from [Articoli] where SyncStatus in ('A', 'U')
-- next --
update [Articoli] 
set [Articoli].SyncStatus = 'U', [Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice], [Articoli].[Giorno] = [__tmp_tmp_tmp__].[Giorno], [Articoli].[Nome] = [__tmp_tmp_tmp__].[Nome], [Articoli].[Prezzo] = [__tmp_tmp_tmp__].[Prezzo], [Articoli].[Qta] = [__tmp_tmp_tmp__].[Qta] 
 FROM [Articoli],[__tmp_tmp_tmp__] where [Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice] 
 AND ([Articoli].SyncStatus in ('U','S','W')) and ([Articoli].[Codice] <> [__tmp_tmp_tmp__].[Codice] or [Articoli].[Giorno] <> [__tmp_tmp_tmp__].[Giorno] or [Articoli].[Nome] <> [__tmp_tmp_tmp__].[Nome] or [Articoli].[Prezzo] <> [__tmp_tmp_tmp__].[Prezzo] or [Articoli].[Qta] <> [__tmp_tmp_tmp__].[Qta])
-- next --
update [Articoli] 
set [Articoli].SyncStatus = 'U', [Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice], [Articoli].[Giorno] = [__tmp_tmp_tmp__].[Giorno], [Articoli].[Nome] = [__tmp_tmp_tmp__].[Nome], [Articoli].[Prezzo] = [__tmp_tmp_tmp__].[Prezzo], [Articoli].[Qta] = [__tmp_tmp_tmp__].[Qta] 
 FROM [Articoli],[__tmp_tmp_tmp__] where [Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice] 
 AND ([Articoli].SyncStatus in ('U','S','W')) and (([Articoli].[Codice]  Is Null AND NOT  [__tmp_tmp_tmp__].[Codice] Is Null) OR ([Articoli].[Giorno]  Is Null AND NOT  [__tmp_tmp_tmp__].[Giorno] Is Null) OR ([Articoli].[Nome]  Is Null AND NOT  [__tmp_tmp_tmp__].[Nome] Is Null) OR ([Articoli].[Prezzo]  Is Null AND NOT  [__tmp_tmp_tmp__].[Prezzo] Is Null) OR ([Articoli].[Qta]  Is Null AND NOT  [__tmp_tmp_tmp__].[Qta] Is Null))
-- next --
update [Articoli] 
set [Articoli].SyncStatus = 'U', [Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice], [Articoli].[Giorno] = [__tmp_tmp_tmp__].[Giorno], [Articoli].[Nome] = [__tmp_tmp_tmp__].[Nome], [Articoli].[Prezzo] = [__tmp_tmp_tmp__].[Prezzo], [Articoli].[Qta] = [__tmp_tmp_tmp__].[Qta] 
 FROM [Articoli],[__tmp_tmp_tmp__] where [Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice] 
 AND ([Articoli].SyncStatus in ('U','S','W')) and (( NOT [Articoli].[Codice]  Is Null AND  [__tmp_tmp_tmp__].[Codice] Is Null) OR ( NOT [Articoli].[Giorno]  Is Null AND  [__tmp_tmp_tmp__].[Giorno] Is Null) OR ( NOT [Articoli].[Nome]  Is Null AND  [__tmp_tmp_tmp__].[Nome] Is Null) OR ( NOT [Articoli].[Prezzo]  Is Null AND  [__tmp_tmp_tmp__].[Prezzo] Is Null) OR ( NOT [Articoli].[Qta]  Is Null AND  [__tmp_tmp_tmp__].[Qta] Is Null))
-- next --
update [Articoli] 
 set [Articoli].SyncStatus = 'D' 
 FROM [Articoli] LEFT JOIN [__tmp_tmp_tmp__] ON ([Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice]) 
 WHERE ([__tmp_tmp_tmp__].[Codice] Is Null) and [Articoli].SyncStatus not in ('W','R')

-- next --
update [Articoli] 
set [Articoli].SyncStatus = 'U', [Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice], [Articoli].[Giorno] = [__tmp_tmp_tmp__].[Giorno], [Articoli].[Nome] = [__tmp_tmp_tmp__].[Nome], [Articoli].[Prezzo] = [__tmp_tmp_tmp__].[Prezzo], [Articoli].[Qta] = [__tmp_tmp_tmp__].[Qta] 
 FROM [Articoli],[__tmp_tmp_tmp__] where [Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice] 
 AND ([Articoli].SyncStatus in ('A', 'D', 'R')) and ([Articoli].[Codice] <> [__tmp_tmp_tmp__].[Codice] or [Articoli].[Giorno] <> [__tmp_tmp_tmp__].[Giorno] or [Articoli].[Nome] <> [__tmp_tmp_tmp__].[Nome] or [Articoli].[Prezzo] <> [__tmp_tmp_tmp__].[Prezzo] or [Articoli].[Qta] <> [__tmp_tmp_tmp__].[Qta])
-- next --
DROP PROCEDURE velmor_Articoli
-- next --
 Create procedure velmor_Articoli AS 
 DECLARE 
-- this variable will store the maximum length of all ntext fields
 @maxlength int, 
-- this variable is used for the iteration 
 @intit int 
-- main begin
 BEGIN  
 Select @intit = 1  -- default value
 -- find the bigest ntext field
	 Select @maxlength = Case when max(M) is null then 0 else max(M)/2 end from (
		Select max(datalength([__tmp_tmp_tmp__].[Nota])) as M from [__tmp_tmp_tmp__]
		 UNION 
		Select max(datalength([Articoli].[Nota])) as M from [Articoli]

	) b 
 -- if the fields are all empty then EXIT from procedure
 If (@maxlength = 0) Goto Fine 
 WHILE (@intit <= @maxlength)
	 Begin
		 Update [Articoli] SET [Articoli].[SyncStatus]='U' 
				, [Articoli].[Nota]=[__tmp_tmp_tmp__].[Nota]
		 FROM [Articoli],[__tmp_tmp_tmp__] where [Articoli].[SyncStatus]  IN ('S','W')
		 AND 
		 ( [Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice] )
		 AND ( substring(IsNull([Articoli].[Nota],''),@intit,4000)<> substring(IsNull([__tmp_tmp_tmp__].[Nota],''), @intit,4000) 
		)
		 -- Checking for error ---
		IF @@ERROR <> 0 
			BEGIN
			RAISERROR ('Error at execution of the update containing SubString function',16,-1)
			RETURN (@@ERROR)
		END
 Select @intit =  @intit + 4000
	 End

Fine:
 END 
-- end main begin

-- next --
EXEC velmor_Articoli
-- next --
delete [__tmp_tmp_tmp__] from [Articoli],[__tmp_tmp_tmp__] where [Articoli].[Codice] = [__tmp_tmp_tmp__].[Codice]
-- next --
update [__tmp_tmp_tmp__] set SyncStatus = 'A' 
-- next --
insert into [Articoli] ([Codice], [Giorno], [Nome], [Nota], [Prezzo], [Qta], [SyncStatus]) 
select [Codice], [Giorno], [Nome], [Nota], [Prezzo], [Qta], [SyncStatus] from [__tmp_tmp_tmp__]
-- next --
DELETE  FROM [Sync_Articoli]
-- next --
INSERT INTO [Sync_Articoli]([Codice], [Giorno], [Nome], [Nota], [Prezzo], [Qta], [SyncStatus], SyncDove) 
SELECT [Codice], [Giorno], [Nome], [Nota], [Prezzo], [Qta], [SyncStatus], 'Loc' FROM [Articoli] WHERE SyncStatus <> 'S' AND SyncStatus <> 'W' AND SyncStatus <> 'R' 
-- next --
delete from [__tmp_tmp_tmp__]
-- next --
 Select Syscolumns.name,Syscolumns.IsNullable,Syscolumns.xtype,Syscolumns.length,  Syscolumns.xprec,Syscolumns.xScale,Syscomments.text as DefaultV,  SysIndexKeys.colid as Primara from sysobjects  inner join Syscolumns on sysobjects.id = Syscolumns.id  left join Syscomments on Syscomments.id = Syscolumns.cdefault  left join SysIndexes on sysobjects.parent_obj = SysIndexes.id and SysObjects.name = SysIndexes.name  left join SysIndexKeys on Syscolumns.colid = SysIndexKeys.colid  and SysIndexKeys.id = sysobjects.parent_obj and SysIndexKeys.indid=SysIndexes.indid  where  Sysobjects.name = '__tmp_tmp_tmp__'  order by Syscolumns.name 
-- next --
INSERT INTO [Sync_Articoli] (SyncDove, SyncStatus, [Codice], [Giorno], [Nome], [Nota], [Prezzo], [Qta]) 
SELECT 'Rem', SyncStatus, [Codice], [Giorno], [Nome], [Nota], [Prezzo], [Qta] FROM  [__tmp_tmp_tmp__]
-- next --
Drop table [__tmp_tmp_tmp__SYNC]
-- next --
 SELECT   [Codice] INTO [__tmp_tmp_tmp__SYNC]  FROM     [Sync_Articoli] GROUP BY [Codice] HAVING COUNT(*) > 1
-- next --
Alter table [__tmp_tmp_tmp__SYNC] ADD CONSTRAINT PRIMARIA___tmp_tmp_tmp__SYNC PRIMARY KEY NONCLUSTERED ([Codice]) ON [PRIMARY]
-- next --
 DELETE [Sync_Articoli]  FROM [Sync_Articoli],[__tmp_tmp_tmp__SYNC] where [Sync_Articoli].[Codice] = [__tmp_tmp_tmp__SYNC].[Codice]  AND ([Sync_Articoli].SyncDove = 'Rem')
-- next --
 UPDATE [Articoli]  SET [Articoli].SyncStatus = 'R' 
 FROM [Articoli], [Sync_Articoli] 
 WHERE ([Sync_Articoli].[Codice] = [Articoli].[Codice]) 
 AND [Sync_Articoli].SyncStatus  = 'D' AND [Sync_Articoli].SyncDove = 'Rem' 

-- next --
 UPDATE [Articoli] 
 SET [Articoli].SyncStatus = 'W', [Articoli].[Codice] = [Sync_Articoli].[Codice], [Articoli].[Giorno] = [Sync_Articoli].[Giorno], [Articoli].[Nome] = [Sync_Articoli].[Nome], [Articoli].[Nota] = [Sync_Articoli].[Nota], [Articoli].[Prezzo] = [Sync_Articoli].[Prezzo], [Articoli].[Qta] = [Sync_Articoli].[Qta]
 FROM [Sync_Articoli],[Articoli]
 WHERE ([Sync_Articoli].[Codice] = [Articoli].[Codice]) 
 AND [Sync_Articoli].SyncStatus  IN ('U', 'W') AND [Sync_Articoli].SyncDove = 'Rem' 

-- next --
 DELETE [Articoli] 
 FROM [Articoli] , [Sync_Articoli] WHERE ([Sync_Articoli].[Codice] = [Articoli].[Codice]) AND [Sync_Articoli].SyncStatus = 'A'  AND [Sync_Articoli].SyncDove = 'Rem' 
-- next --
 INSERT INTO [Articoli] (SyncStatus, [Codice], [Giorno], [Nome], [Nota], [Prezzo], [Qta])  SELECT 'W', [Codice], [Giorno], [Nome], [Nota], [Prezzo], [Qta] FROM [Sync_Articoli]  WHERE [Sync_Articoli].SyncStatus = 'A'  AND [Sync_Articoli].SyncDove = 'Rem' 
-- next --
SELECT COUNT(*) FROM [Sync_Articoli] WHERE SyncDove = 'Loc'
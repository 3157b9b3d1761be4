 Create procedure velmor_Order_Lines AS 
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
		Select max(datalength([__tmp_tmp_tmp__].[Note])) as M from [__tmp_tmp_tmp__]
		 UNION 
		Select max(datalength([Order Lines].[Note])) as M from [Order Lines]
 UNION 
		Select max(datalength([__tmp_tmp_tmp__].[Testo])) as M from [__tmp_tmp_tmp__]
		 UNION 
		Select max(datalength([Order Lines].[Testo])) as M from [Order Lines]

	) b 
 -- if the fields are all empty then EXIT from procedure
 If (@maxlength = 0) Goto Fine 
 WHILE (@intit <= @maxlength)
	 Begin
		 Update [Order Lines] SET [Order Lines].[SyncStatus]='U' 
				, [Order Lines].[Note]=[__tmp_tmp_tmp__].[Note]
		, [Order Lines].[Testo]=[__tmp_tmp_tmp__].[Testo]
		 FROM [Order Lines],[__tmp_tmp_tmp__] where [Order Lines].[SyncStatus]  IN ('S','W')
		 AND 
		 ( [Order Lines].[id] = [__tmp_tmp_tmp__].[id] )
		 AND ( substring(IsNull([Order Lines].[Note],''),@intit,4000)<> substring(IsNull([__tmp_tmp_tmp__].[Note],''), @intit,4000) 
 OR 		 substring(IsNull([Order Lines].[Testo],''),@intit,4000)<> substring(IsNull([__tmp_tmp_tmp__].[Testo],''), @intit,4000) 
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

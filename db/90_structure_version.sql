-- The structure version of the account set: one row, VERSIONNO = the version of the tables and
-- columns the scripts above make. The program compares it with the version it is built for
-- (src/shell/SetVersion.cpp): a set of a newer version is refused, an older one is brought up to
-- date by the program's upgrade steps, one per version.
--
-- When the scripts change the structure, raise VERSIONNO here by one and add the upgrade step
-- of that version to the program (see the chain in src/shell/SetVersion.cpp).
--
-- Sets made before the version was recorded have no such table: they are version 1.
-- PENDINGNO is set only in the middle of an upgrade step whose data statements have not yet run
-- (the structure of version PENDINGNO is made, its data not yet).
CREATE TABLE ZLDBVERSION (
    ID         SMALLINT DEFAULT 1 NOT NULL,
    VERSIONNO  INTEGER NOT NULL,
    PENDINGNO  INTEGER,
    CONSTRAINT PK_ZLDBVERSION PRIMARY KEY (ID),
    CONSTRAINT CK_ZLDBVERSION_ONE_ROW CHECK (ID = 1)
);

INSERT INTO ZLDBVERSION (ID, VERSIONNO) VALUES (1, 3);

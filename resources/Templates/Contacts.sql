-- The empty address book "Contacts.dat" that the library copies for an account when it has
-- none. Run with foreign keys on (every connection turns them on): a group that still has
-- contacts cannot be deleted, and a contact cannot name a group that does not exist.

CREATE TABLE Groups (
    ID    INTEGER PRIMARY KEY AUTOINCREMENT,
    sName VARCHAR(255)
);

CREATE TABLE Contacts (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    sFirstName  VARCHAR(255),
    sLastName   VARCHAR(255),
    sFormatName VARCHAR(255),
    sFaxNumH    VARCHAR(255),
    sFaxNumW    VARCHAR(255),
    sFaxNumO    VARCHAR(255),
    sPhoneNumH  VARCHAR(255),
    sPhoneNumW  VARCHAR(255),
    sMobileNum  VARCHAR(255),
    sEmail      VARCHAR(255),
    sCompany    VARCHAR(255),
    sTitle      VARCHAR(255),
    sDepartment VARCHAR(255),
    sAddress    VARCHAR(255),
    sPostCode   VARCHAR(255),
    sRemark     TEXT,
    nGroupID    INTEGER REFERENCES Groups (ID)
);

CREATE INDEX Contacts_nGroupID ON Contacts (nGroupID);

-- The stored queries, called by name with named parameters ("@ID" for "[@ID]").
CREATE TABLE STORED_QUERIES (
    NAME VARCHAR(64) PRIMARY KEY,
    SQL  TEXT NOT NULL
);

INSERT INTO STORED_QUERIES (NAME, SQL) VALUES
('GetContactList',
 'SELECT Contacts.*, Groups.sName FROM Contacts LEFT JOIN Groups ON Groups.ID = Contacts.nGroupID ORDER BY Contacts.ID'),
('AddContact',
 'INSERT INTO Contacts (sFirstName, sLastName, sFormatName, sFaxNumH, sFaxNumW, sFaxNumO, sPhoneNumH, sPhoneNumW, sMobileNum, sEmail, sCompany, sTitle, sDepartment, sAddress, sPostCode, sRemark, nGroupID) VALUES (@FirstName, @LastName, @FormatName, @FaxNumH, @FaxNumW, @FaxNumO, @PhoneNumH, @PhoneNumW, @MobileNum, @Email, @Company, @Title, @Department, @Address, @PostCode, @Remark, @GroupID)'),
-- The row this connection inserted last, whatever other programs insert meanwhile.
('GetLastID',
 'SELECT last_insert_rowid() AS ID'),
('UpdateContact',
 'UPDATE Contacts SET sFirstName = @FirstName, sLastName = @LastName, sFormatName = @FormatName, sFaxNumH = @FaxNumH, sFaxNumW = @FaxNumW, sFaxNumO = @FaxNumO, sPhoneNumH = @PhoneNumH, sPhoneNumW = @PhoneNumW, sMobileNum = @MobileNum, sEmail = @Email, sCompany = @Company, sTitle = @Title, sDepartment = @Department, sAddress = @Address, sPostCode = @PostCode, sRemark = @Remark, nGroupID = @GroupID WHERE ID = @ID'),
('DeleteContact',
 'DELETE FROM Contacts WHERE ID = @ID'),
('MoveToGroup',
 'UPDATE Contacts SET nGroupID = @nGroupID WHERE ID = @ID'),
('GetGroupList',
 'SELECT ID, sName FROM Groups ORDER BY ID'),
('AddGroup',
 'INSERT INTO Groups (sName) VALUES (@sName)'),
('GetLastGroupID',
 'SELECT last_insert_rowid() AS ID'),
('UpdateGroup',
 'UPDATE Groups SET sName = @sName WHERE ID = @ID'),
('DeleteGroup',
 'DELETE FROM Groups WHERE ID = @ID');

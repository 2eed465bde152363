-- Rows every new account set starts with.

-- The company row: readers and the settings dialog take the first row; the operator fills it in.
INSERT INTO ZLCOMPANY (COMPANYNAME, COMPANYADDR, COMPANYMAN, COMPANYPHONE, COMPANYFAX,
                       COMPANYEMAIL, COMPANYYB, COMPANYURL, COMPANYNOTE)
VALUES ('', '', '', '', '', '', '', '', '');

-- The built-in administrator. Its name is the first-run login name, so the first login needs
-- only a click. The password column is filled by the template builder with the hash of the
-- empty password; no hint question is set.
INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USERPASSWORD, USESTATE, USERWENTI, USERDAAN, USERNOTE)
VALUES ('admin', 'admin', NULL, 1, NULL, NULL, '系统管理员');

-- Custom column captions (SYSFIELDINFO) and print lists start empty: the windows show their
-- own captions until an operator renames a column.
